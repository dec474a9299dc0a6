// The Qt backend: windows for forms, views for controls, the message loop, message boxes,
// file dialogs, the screen and the cursor.
#include "ui/qt/QtBackend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QToolTip>
#include <QTranslator>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#if UI_HAVE_XCB_XKB && QT_CONFIG(xcb)
#include <xcb/xcb.h>
// The XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#define UI_ASK_DETECTABLE_REPEAT 1
#endif

#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Grid.h"
#include "ui/ListBox.h"
#include "ui/ScrollBar.h"
#include "ui/qt/QtViews.h"

namespace ui::qt {

// --- widgets of controls --------------------------------------------------------------------

namespace {
std::unordered_map<const TControl*, QWidget*>& Widgets() {
    static std::unordered_map<const TControl*, QWidget*> widgets;
    return widgets;
}
bool modelFocusing = false;
}  // namespace

QWidget* WidgetOf(const TControl& control) {
    const auto it = Widgets().find(&control);
    return it == Widgets().end() ? nullptr : it->second;
}

namespace detail {

void Register(const TControl& control, QWidget* widget) { Widgets()[&control] = widget; }

void Unregister(const TControl& control, QWidget* widget) {
    const auto it = Widgets().find(&control);
    if (it != Widgets().end() && it->second == widget) Widgets().erase(it);
}

void ShowHint(TControl& control, QWidget* widget, QHelpEvent* e) {
    String text;
    bool show = false;
    Guarded([&] { show = control.HintToShow(text); });
    if (show)
        QToolTip::showText(e->globalPos(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), widget);
    else
        QToolTip::hideText();
}

void ModelFocused(QWidget* widget) {
    if (!widget || widget->hasFocus()) return;
    modelFocusing = true;
    widget->setFocus(Qt::OtherFocusReason);
    modelFocusing = false;
}

void UserFocused(TControl& control, QWidget*, Qt::FocusReason reason) {
    if (modelFocusing) return;
    auto* wc = dynamic_cast<TWinControl*>(&control);
    TForm* form = wc ? wc->Form() : nullptr;
    if (!form) return;
    TWinControl* active = form->ActiveControl();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        // The window got its focus back: the model's choice stands; a window without one
        // starts at its first control in tab order.
        if (!active) Guarded([&] { form->SelectNext(true); });
        if (TWinControl* now = form->ActiveControl(); now && now != wc) {
            ModelFocused(WidgetOf(*now));
            return;
        }
    }
    if (wc->Focused()) return;
    Guarded([&] { wc->SetFocus(); });
    // A handler that kept the focus elsewhere wins over the user's move.
    if (!wc->Focused())
        if (TWinControl* now = form->ActiveControl()) ModelFocused(WidgetOf(*now));
}

}  // namespace detail

// --- forms -----------------------------------------------------------------------------------

namespace {

// The client area of a form: its controls stand here, below the menu bar.
class ClientArea : public QWidget {
public:
    ClientArea(TForm& form, QWidget* parent) : QWidget(parent), form_(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), MapColor(form_.Color()));
    }

private:
    TForm& form_;
};

Qt::WindowFlags FlagsOf(const TForm& form) {
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (form.BorderIcons & biSystemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form.BorderStyle != TFormBorderStyle::bsDialog) {
        if (form.BorderIcons & biMinimize) f |= Qt::WindowMinimizeButtonHint;
        if (form.BorderIcons & biMaximize) f |= Qt::WindowMaximizeButtonHint;
    }
    return f;
}

void BuildMenu(QWidget* parentMenu, const std::vector<TMenuItem*>& items);

void AddItem(QWidget* menu, TMenuItem& item) {
    const QString caption = QString::fromUtf8(item.Caption.data(), static_cast<qsizetype>(item.Caption.size()));
    auto* asMenu = qobject_cast<QMenu*>(menu);
    if (item.IsSeparator()) {
        if (asMenu) asMenu->addSeparator();
        return;
    }
    if (!item.Items.empty()) {
        QMenu* sub = asMenu ? asMenu->addMenu(caption) : static_cast<QMenuBar*>(menu)->addMenu(caption);
        QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, &item] {
            // Items may have been enabled or disabled since the menu was built.
            const auto actions = sub->actions();
            for (std::size_t i = 0; i < item.Items.size() && i < static_cast<std::size_t>(actions.size()); ++i)
                actions[static_cast<qsizetype>(i)]->setEnabled(item.Items[i]->Enabled);
        });
        BuildMenu(sub, item.Items);
        return;
    }
    QAction* action = asMenu ? asMenu->addAction(caption) : static_cast<QMenuBar*>(menu)->addAction(caption);
    action->setEnabled(item.Enabled);
    QObject::connect(action, &QAction::triggered, action, [&item] { Guarded([&] { item.UserClick(); }); });
}

void BuildMenu(QWidget* parentMenu, const std::vector<TMenuItem*>& items) {
    for (TMenuItem* item : items) AddItem(parentMenu, *item);
}

// The window of a form: menu bar on top, client area below it.
class FormWindow : public QWidget, public ControlView {
public:
    explicit FormWindow(TForm& form) : QWidget(nullptr, FlagsOf(form)), form_(form), flags_(FlagsOf(form)) {
        detail::Register(form, this);
        form.View = this;
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFont(MapFont(form.Font()));
        if (form.Menu) {
            menuBar_ = new QMenuBar(this);
            menuBar_->setNativeMenuBar(false);
            BuildMenu(menuBar_, form.Menu->Items);
        }
        client_ = new ClientArea(form, this);
    }
    ~FormWindow() override {
        if (form_.View == this) form_.View = nullptr;
        detail::Unregister(form_, this);
    }
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    QWidget* Client() const { return client_; }

    void Changed() override { Apply(); }
    void RefreshNow() override {
        Apply();
        repaint();
    }

    // Caption, flags, size (client size plus the menu bar) and place of the form.
    void Apply() {
        applying_ = true;
        const QString caption = QString::fromUtf8(form_.Caption().data(), static_cast<qsizetype>(form_.Caption().size()));
        if (windowTitle() != caption) setWindowTitle(caption);
        if (const Qt::WindowFlags f = FlagsOf(form_); f != flags_) {
            flags_ = f;
            setWindowFlags(f);
        }
        if (font() != MapFont(form_.Font())) setFont(MapFont(form_.Font()));
        const QSize size(form_.ClientWidth() > 0 ? form_.ClientWidth() : 1,
                         (form_.ClientHeight() > 0 ? form_.ClientHeight() : 1) + MenuHeight());
        const bool fixed = form_.BorderStyle == TFormBorderStyle::bsSingle ||
                           form_.BorderStyle == TFormBorderStyle::bsDialog;
        if (fixed) {
            if (minimumSize() != size || maximumSize() != size) setFixedSize(size);
        } else {
            // Width constraints are outer widths, like the form's.
            const int frame = form_.Width() - form_.ClientWidth();
            setMinimumSize(form_.MinWidth > 0 ? form_.MinWidth - frame : 0, 0);
            setMaximumSize(form_.MaxWidth > 0 ? form_.MaxWidth - frame : QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (this->size() != size) resize(size);
        }
        LayOut();
        const QPoint place(form_.Left(), form_.Top());
        if (!placed_ || place != place_) {
            move(place);
            place_ = place;
            placed_ = true;
        }
        client_->update();
        applying_ = false;
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        LayOut();
        if (applying_ || !isVisible()) return;
        // Resized by the window system: tell the form its new outer size.
        const int w = width() + (form_.Width() - form_.ClientWidth());
        const int h = height() - MenuHeight() + (form_.Height() - form_.ClientHeight());
        if (w != form_.Width() || h != form_.Height()) Guarded([&] { form_.DoResized(w, h); });
    }
    void closeEvent(QCloseEvent* e) override {
        e->accept();
        if (form_.Showing()) Guarded([&] { form_.Close(); });
    }
    bool focusNextPrevChild(bool next) override {
        if (modelFocusing) return true;  // a widget going away: the model's focus stays
        Guarded([&] { form_.SelectNext(next); });
        return true;
    }

private:
    int MenuHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }
    void LayOut() {
        const int mh = MenuHeight();
        if (menuBar_) menuBar_->setGeometry(0, 0, width(), mh);
        client_->setGeometry(0, mh, width(), height() - mh);
    }

    TForm& form_;
    Qt::WindowFlags flags_;
    QMenuBar* menuBar_ = nullptr;
    ClientArea* client_ = nullptr;
    bool applying_ = false;
    bool placed_ = false;
    QPoint place_;
};

FormWindow* WindowOf(const TForm& form) { return dynamic_cast<FormWindow*>(WidgetOf(form)); }

// A form of poMainFormCenter over the middle of the main window as the window system
// placed it (frames included); without a shown main window the model's place stands.
void CentreOverMainWindow(TForm& form, const QWidget& window) {
    const TForm* main = Application->MainForm();
    const QWidget* mainWindow = main && main != &form ? WidgetOf(*main) : nullptr;
    if (!mainWindow || !mainWindow->isVisible()) return;
    const QRect frame = mainWindow->frameGeometry();
    const QSize frameExtra = frame.size() - mainWindow->size();
    const QSize outer = window.size() + frameExtra;
    const QPoint place = frame.center() - QPoint(outer.width() / 2, outer.height() / 2);
    form.SetBounds(place.x(), place.y(), form.Width(), form.Height());
}

// The widget that a control's widget stands in: the client area for a form's controls.
QWidget* ParentWidgetOf(const TControl& control) {
    const TWinControl* parent = control.Parent();
    if (!parent) return nullptr;
    if (auto* form = dynamic_cast<const TForm*>(parent)) {
        FormWindow* w = WindowOf(*form);
        return w ? w->Client() : nullptr;
    }
    return WidgetOf(*parent);
}

void BuildViews(const TWinControl& parent, QWidget* parentWidget) {
    for (TControl* c : parent.Controls()) {
        if (WidgetOf(*c)) continue;
        QWidget* w = CreateView(*c, parentWidget);
        if (auto* wc = dynamic_cast<TWinControl*>(c)) BuildViews(*wc, w);
        if (c->View) c->View->Changed();
    }
}

FormWindow* EnsureWindow(TForm& form) {
    if (FormWindow* w = WindowOf(form)) return w;
    auto* w = new FormWindow(form);
    BuildViews(form, w->Client());
    w->Apply();
    return w;
}

// --- file dialogs -------------------------------------------------------------------------

String PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString PathText(const String& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

bool Ask(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, parent->windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

// A file dialog that confirms a name through the platform dialog's rules and its
// OnCanClose before it closes.
class FileDialog : public QFileDialog {
public:
    FileDialog(TFileDialog& dialog, bool save, QWidget* parent)
        : QFileDialog(parent), dialog_(dialog), save_(save) {}

    std::optional<String> Chosen;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return;
        const QString path = files.first();
        const QFileInfo info(path);
        if (info.isDir()) {  // a folder typed as the name: go into it
            QFileDialog::accept();
            return;
        }
        const TOpenOptions o = dialog_.Options;
        const QString name = info.fileName();
        if (save_ && info.exists() && (o & ofOverwritePrompt)) {
            if (!Ask(this, QStringLiteral("%1 уже существует.\nЗаменить его?").arg(name))) return;
        }
        if (!info.exists()) {
            if (save_ && (o & ofCreatePrompt)) {
                if (!Ask(this, QStringLiteral("%1 не существует.\nСоздать его?").arg(name))) return;
            } else if (o & ofFileMustExist) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("%1\nФайл не найден.\nПроверьте правильность имени файла.").arg(name));
                return;
            }
        }
        bool canClose = true;
        const String chosen = PathBytes(info.absoluteFilePath());
        Guarded([&] { canClose = dialog_.DoCanClose(chosen); });
        if (!canClose) return;
        Chosen = chosen;
        QFileDialog::accept();
    }

private:
    TFileDialog& dialog_;
    bool save_;
};

// "desc|mask|desc|mask" as Qt name filters "desc (mask mask)".
QStringList NameFilters(const String& filter) {
    const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
    QStringList out;
    if (filter.empty()) return out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString mask = i + 1 < parts.size() ? parts[i + 1] : QString();
        QStringList masks = mask.split(u';', Qt::SkipEmptyParts);
        for (QString& m : masks) m = m.trimmed();
        out << QStringLiteral("%1 (%2)").arg(parts[i], masks.join(u' '));
    }
    return out;
}

// --- the backend ------------------------------------------------------------------------------

class QtBackend : public Backend {
public:
    void ShowForm(TForm& form) override {
        FormWindow* w = EnsureWindow(form);
        w->Apply();
        const bool wasVisible = w->isVisible();
        w->show();
        w->raise();
        w->activateWindow();
        if (wasVisible) return;
        if (TWinControl* active = form.ActiveControl())
            if (QWidget* aw = WidgetOf(*active)) detail::ModelFocused(aw);
        form.DoShowEvents();
    }

    void HideForm(TForm& form) override {
        if (FormWindow* w = WindowOf(form)) w->hide();
    }

    void RunModal(TForm& form) override {
        FormWindow* w = EnsureWindow(form);
        w->setWindowModality(Qt::ApplicationModal);
        struct Restore {
            QPointer<FormWindow> w;
            ~Restore() {
                if (!w) return;
                w->hide();
                w->setWindowModality(Qt::NonModal);
            }
        } restore{w};
        w->Apply();
        if (form.Position == TPosition::poMainFormCenter) CentreOverMainWindow(form, *w);
        w->show();
        w->raise();
        w->activateWindow();
        if (TWinControl* active = form.ActiveControl())
            if (QWidget* aw = WidgetOf(*active)) detail::ModelFocused(aw);
        form.DoShowEvents();
        while (form.ModalResult == mrNone && restore.w && restore.w->isVisible() && !quit_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void AttachControl(TControl& control) override {
        // Called while the control is still being constructed: its view is built once the
        // control is complete, on the next turn of the loop. Until then a placeholder view
        // makes sure that a control destroyed before that is detached.
        control.View = &placeholder_;
        pending_.push_back(&control);
        if (flushQueued_) return;
        flushQueued_ = true;
        QMetaObject::invokeMethod(qApp, [this] { FlushPending(); }, Qt::QueuedConnection);
    }

    void DetachControl(TControl& control) override {
        std::erase(pending_, &control);
        if (control.View == &placeholder_) control.View = nullptr;
        QWidget* w = WidgetOf(control);
        if (!w) return;
        detail::Unregister(control, w);
        control.View = nullptr;
        // Hiding the focused widget moves Qt's focus on by itself, which is no move of the
        // user: the model must not hear of it (its controls may be going away).
        const bool focusing = modelFocusing;
        modelFocusing = true;
        w->hide();
        delete w;
        modelFocusing = focusing;
    }

    void RunLoop(TApplication& app) override {
        if (quit_ || app.Terminated()) return;
        QApplication::exec();
    }

    void Quit() override {
        quit_ = true;
        QCoreApplication::exit(0);
    }

    void ProcessMessages() override {
        // Called once per listed line: only every 10 ms does the loop really run.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProcessed_ < std::chrono::milliseconds(10)) return;
        lastProcessed_ = now;
        QCoreApplication::processEvents();
    }

    int MessageBox(const String& text, const String& caption, int flags) override {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (flags & 0xF0) {
            case MB_ICONERROR: icon = QMessageBox::Critical; break;
            case MB_ICONQUESTION: icon = QMessageBox::Question; break;
            case MB_ICONWARNING: icon = QMessageBox::Warning; break;
            case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
            default: break;
        }
        const int kind = flags & 0xF;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton first = QMessageBox::Ok;
        int closed = IDOK;
        if (kind == MB_OKCANCEL) {
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            closed = IDCANCEL;
        } else if (kind == MB_YESNOCANCEL) {
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            first = QMessageBox::Yes;
            closed = IDCANCEL;
        } else if (kind == MB_YESNO) {
            buttons = QMessageBox::Yes | QMessageBox::No;
            first = QMessageBox::Yes;
            closed = IDNO;
        }
        // A window system given an empty title shows the program's name there instead; a
        // box whose caption is empty gets a title that shows as nothing.
        const QString title =
            caption.empty() ? QStringLiteral(" ") : QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
        QMessageBox box(icon, title, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), buttons,
                        QApplication::activeWindow());
        box.setDefaultButton(first);
        box.exec();
        switch (box.standardButton(box.clickedButton())) {
            case QMessageBox::Ok: return IDOK;
            case QMessageBox::Cancel: return IDCANCEL;
            case QMessageBox::Yes: return IDYES;
            case QMessageBox::No: return IDNO;
            default: return closed;
        }
    }

    std::optional<String> RunFileDialog(TFileDialog& dialog, bool save) override {
        FileDialog fd(dialog, save, QApplication::activeWindow());
        fd.setOption(QFileDialog::DontUseNativeDialog);
        fd.setOption(QFileDialog::DontConfirmOverwrite);  // asked by the dialog itself
        fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        fd.setFileMode(QFileDialog::AnyFile);
        if (!dialog.Title.empty()) fd.setWindowTitle(QString::fromUtf8(dialog.Title.data()));
        if (!dialog.DefaultExt.empty()) fd.setDefaultSuffix(QString::fromUtf8(dialog.DefaultExt.data()));
        const QStringList filters = NameFilters(dialog.Filter);
        if (!filters.isEmpty()) {
            fd.setNameFilters(filters);
            const int index = dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size() ? dialog.FilterIndex : 1;
            fd.selectNameFilter(filters[index - 1]);
        }
        if (!dialog.InitialDir.empty()) fd.setDirectory(PathText(dialog.InitialDir));
        if (!dialog.FileName.empty()) {
            const QFileInfo preset(PathText(dialog.FileName));
            if (dialog.FileName.find('/') != String::npos) fd.setDirectory(preset.absolutePath());
            fd.selectFile(preset.fileName());
        }
        if (fd.exec() != QDialog::Accepted || !fd.Chosen) return std::nullopt;
        if (!filters.isEmpty()) {
            const qsizetype chosen = filters.indexOf(fd.selectedNameFilter());
            if (chosen >= 0) dialog.FilterIndex = static_cast<int>(chosen) + 1;
        }
        return fd.Chosen;
    }

    int ScreenWidth() override {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().width() : 0;
    }
    int ScreenHeight() override {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().height() : 0;
    }

    void SetCursor(TCursor cursor) override {
        if (cursor == crHourGlass) {
            if (!waiting_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            waiting_ = true;
        } else {
            while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
            waiting_ = false;
        }
        // Long work follows in the same handler: let the cursor show now.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    int TextWidth(const TFont& font, const String& text) override {
        return QFontMetrics(MapFont(font)).horizontalAdvance(DecodeText(font, text));
    }

private:
    void FlushPending() {
        flushQueued_ = false;
        const std::vector<TControl*> controls = std::move(pending_);
        pending_.clear();
        for (TControl* c : controls) {
            if (WidgetOf(*c)) continue;
            QWidget* parent = ParentWidgetOf(*c);
            if (!parent) continue;  // its form has no window yet: built when it is shown
            QWidget* w = CreateView(*c, parent);
            if (auto* wc = dynamic_cast<TWinControl*>(c)) BuildViews(*wc, w);
            if (c->View) c->View->Changed();
        }
    }

    struct Placeholder : ControlView {
        void Changed() override {}
        void RefreshNow() override {}
    } placeholder_;
    bool quit_ = false;
    bool waiting_ = false;
    bool flushQueued_ = false;
    std::vector<TControl*> pending_;
    std::chrono::steady_clock::time_point lastProcessed_{};
};

// The classic desktop colours for Qt's own widgets (buttons, sliders, dialogs).
QPalette ClassicPalette() {
    QPalette p;
    const QColor face = MapColor(clBtnFace), text = MapColor(clWindowText), window = MapColor(clWindow);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, window);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::Highlight, MapColor(clHighlight));
    p.setColor(QPalette::HighlightedText, MapColor(clHighlightText));
    p.setColor(QPalette::Light, MapColor(clWhite));
    p.setColor(QPalette::Midlight, face);
    p.setColor(QPalette::Mid, MapColor(clGray));
    p.setColor(QPalette::Dark, MapColor(clBtnShadow));
    p.setColor(QPalette::Shadow, MapColor(clBlack));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Disabled, QPalette::WindowText, MapColor(clGray));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, MapColor(clGray));
    p.setColor(QPalette::Disabled, QPalette::Text, MapColor(clGray));
    return p;
}

// A key held down repeats as key-downs and ends with one key-up. An X server sends each repeat
// as a release and a press of the same time stamp, and Qt takes such a release for a repeat
// only when it has read the press already, which a busy machine delays. The server's XKB
// extension sends repeats without the releases to a client that asks ("detectable
// auto-repeat"): Qt's own connection asks once, at start, where the server has the extension
// and grants the flag. A request of an extension the server lacks would make libxcb close
// the connection, so the server is asked first. Elsewhere, and on a server without it, the
// held releases alone (KeyReleases) make one key-up of a held key.
void AskForRepeatsWithoutReleases() {
#if UI_ASK_DETECTABLE_REPEAT
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    // Qt has taken the extension into use on its connection where it could; the request is
    // harmless again and makes sure of it.
    std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> use(
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr),
        &std::free);
    if (!use || !use->supported) return;
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::unique_ptr<xcb_xkb_per_client_flags_reply_t, decltype(&std::free)> flags(
        xcb_xkb_per_client_flags_reply(c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0), nullptr),
        &std::free);
    if (!flags || !(flags->supported & flag)) return;
    std::free(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
#endif
}

}  // namespace

// --- views by kind ---------------------------------------------------------------------------

QWidget* CreateView(TControl& c, QWidget* parent) {
    if (dynamic_cast<TStringGrid*>(&c)) return CreateGridView(c, parent);
    if (dynamic_cast<TEdit*>(&c)) return CreateEditView(c, parent);
    if (dynamic_cast<TListBox*>(&c)) return CreateListBoxView(c, parent);
    if (dynamic_cast<TScrollBar*>(&c)) return CreateScrollBarView(c, parent);
    if (dynamic_cast<TButton*>(&c)) return CreateButtonView(c, parent);
    if (dynamic_cast<TSpeedButton*>(&c)) return CreateSpeedButtonView(c, parent);
    if (dynamic_cast<TCheckBox*>(&c)) return CreateCheckBoxView(c, parent);
    if (dynamic_cast<TTrackBar*>(&c)) return CreateTrackBarView(c, parent);
    if (dynamic_cast<TProgressBar*>(&c)) return CreateProgressBarView(c, parent);
    if (dynamic_cast<TImage*>(&c)) return CreateImageView(c, parent);
    if (dynamic_cast<TMemo*>(&c)) return CreateMemoView(c, parent);
    if (dynamic_cast<TLabel*>(&c)) return CreateLabelView(c, parent);
    return CreatePanelView(c, parent);  // panels and any other container
}

void InstallQtBackend(int& argc, char** argv) {
    static QtBackend backend;
    if (QApplication::instance()) {  // installed before
        SetBackend(&backend);
        return;
    }
    // The programs read no command line: Qt gets only the program's name, so that no
    // argument can change how it runs.
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    static char fallbackName[] = "program";
    if (!qtArgv[0]) qtArgv[0] = fallbackName;
    new QApplication(qtArgc, qtArgv);  // lives until the process ends
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(style);
    QApplication::setPalette(ClassicPalette());
    QApplication::setFont(MapFont(TFont{}));
    static QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
    AskForRepeatsWithoutReleases();
    SetBackend(&backend);
}

}  // namespace ui::qt
