// The comparator's real window offscreen, as the tests of this folder use it: made and
// shown, files written into a scratch folder and opened through the file dialog as a user
// opens them.
#pragma once

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "comparator/Unit1.h"
#include "tests/qt/QtTestSupport.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtViews.h"

namespace qt_test {

// Bytes that differ from one offset to the next.
inline std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(i * 7 + 1);
    return s;
}

class ComparatorWindow {
protected:
    // Installs the backend for the test program and shows a new main window.
    void ShowWindow(const char* programName) {
        InstallOnce(programName);
        ui::Application->SetTitle("comparator");
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TFormMain>(nullptr);
        form->Show();
        Pump();
        window = ui::qt::WidgetOf(*form);
        ASSERT_NE(window, nullptr);
    }

    QString Write(const char* name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    // A click on the side's open button, the file dialog answered with the path.
    void Open(ui::TSpeedButton& button, const QString& path) {
        WhenModal<QFileDialog>([path](QFileDialog* fd) { ChooseFile(fd, path); });
        QWidget* w = ui::qt::WidgetOf(button);
        ASSERT_NE(w, nullptr);
        Click(w, QPoint(w->width() / 2, w->height() / 2));
        Pump();
    }

    QTemporaryDir dir;
    std::unique_ptr<TFormMain> form;
    QWidget* window = nullptr;
};

}  // namespace qt_test
