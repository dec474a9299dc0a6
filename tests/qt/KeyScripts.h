// Key events delivered to a widget as a window system delivers them, with their time stamps:
// a held key that the window system repeats as pairs of a release and a press with the same
// time stamp (the release not marked as a repeat, as when Qt has not yet read the press), the
// events that are waiting handled after each one, and the end of a batch, when the event
// loop has handled everything and is about to wait.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace key_scripts {

struct Step {
    enum Kind { Press, Release, EndOfBatch } kind;
    int key = 0;
    unsigned long time = 0;  // milliseconds of the window system's clock
};

// One turn of the loop that waits for more events: what is held back for the end of the
// batch is settled.
inline void EndBatch() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

inline void Run(QWidget* w, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.kind == Step::EndOfBatch) {
            EndBatch();
            continue;
        }
        QKeyEvent e(s.kind == Step::Press ? QEvent::KeyPress : QEvent::KeyRelease, s.key, Qt::NoModifier);
        e.setTimestamp(s.time);
        QCoreApplication::sendEvent(w, &e);
        QCoreApplication::processEvents();
    }
}

// A key held from `from` with `repeats` repeats 40 ms apart, let go 40 ms after the last,
// and the end of the batch.
inline std::vector<Step> HeldAsPairs(int key, int repeats, unsigned long from = 1000) {
    std::vector<Step> steps{{Step::Press, key, from}};
    unsigned long t = from + 500;
    for (int i = 0; i < repeats; ++i, t += 40) {
        steps.push_back({Step::Release, key, t});
        steps.push_back({Step::Press, key, t});
    }
    steps.push_back({Step::Release, key, t});
    steps.push_back({Step::EndOfBatch});
    return steps;
}

}  // namespace key_scripts
