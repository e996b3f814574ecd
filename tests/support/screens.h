#pragma once

#include "GUI/ProgressBar.h"
#include "GUI/common/installation_screen.h"

#include <QApplication>
#include <QList>
#include <QTest>

// Helpers for tests that watch screens hand over to each other.
namespace screens {

// The visible top-level window of type `Window`, or none.
template <typename Window>
Window *open_window()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The progress bar's course on an installation screen: its value once the screen is built (the
// constructor already runs the first step), then every change.
struct BarCourse {
    int value_at_start = -1;
    QList<int> values;

    void watch(InstallationScreen &screen)
    {
        value_at_start = screen.progress_bar()->value();
        QObject::connect(screen.progress_bar(), &QProgressBar::valueChanged, &screen,
                         [this](int value) { values << value; });
    }
};

// A download step's values: after the bar stood at `from` they rise, never falling and never
// leaving [from, top], reach `top`, and then the step's `end_value` follows.
inline void verify_download(const QList<int> &values, int from, int top, int end_value)
{
    const qsizetype end = values.indexOf(end_value);
    QVERIFY2(end > 0, qPrintable(QStringLiteral("no %1 in the bar's values").arg(end_value)));
    const qsizetype begin = values.lastIndexOf(from, end) + 1; // 0 when the bar began there
    QVERIFY2(begin < end, qPrintable(QStringLiteral("no download values before %1").arg(end_value)));
    for (qsizetype i = begin; i < end; ++i) {
        QVERIFY2(values[i] >= from && values[i] <= top, qPrintable(QStringLiteral("value %1").arg(values[i])));
        if (i > begin)
            QVERIFY(values[i] >= values[i - 1]);
    }
    QCOMPARE(values[end - 1], top);
}

} // namespace screens
