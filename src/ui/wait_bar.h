#pragma once

#include <QWidget>

class BusyIndicator;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;

// A window's bottom bar (object name bottomBar). At its left the wait indicator: the turning arc
// and two lines, "Please, wait for a moment." over what is being done, all hidden until the window
// is busy; the window adds its own widgets at the right. Busy is a state of its own, set only by
// showBusy and hideBusy, rather than read back from what happens to be visible.
class WaitBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitBar)

public:
    // The object names of the arc and the two lines, as the window's design names them.
    struct Names {
        const char* indicator;
        const char* heading;
        const char* text;
    };
    // text: what the second line holds before the first showBusy.
    WaitBar(const Names& names, const QString& text, QWidget* parent);

    BusyIndicator* indicator() const { return m_indicator; }
    QLabel* heading() const { return m_heading; }
    QLabel* text() const { return m_text; }

    // Right of the indicator and a stretch, in the order added.
    void addTrailing(QWidget* widget);
    void addTrailing(QLayout* layout);

    // Shows the arc and both lines, the second with the given text. With stoppable, the "Stop" button
    // (object name BtnStop) shows beside them and emits stopClicked.
    void showBusy(const QString& text, bool stoppable = false);
    void hideBusy();
    bool isBusy() const { return m_busy; }
    // Replaces the second line while busy (the run's elapsed time and rows so far).
    void setProgress(const QString& text);
    // After a click: the button stays, disabled, and the second line says the run is stopping.
    void showStopping();
    QPushButton* stopButton() const { return m_stop; }

signals:
    void stopClicked();

private:
    QHBoxLayout* m_layout;
    BusyIndicator* m_indicator;
    QLabel* m_heading;
    QLabel* m_text;
    QPushButton* m_stop;
    bool m_busy = false;
    bool m_stopping = false;
};
