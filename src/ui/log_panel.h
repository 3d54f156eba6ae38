#pragma once

#include "rollout_panel.h"

class QPlainTextEdit;

// A window's PowerShell log: the collapsible panel (object name sRollOutPanel1) holding the log
// memo (Memo1: read-only, no wrapping, both scroll bars). It starts expanded at its first height;
// collapsed it keeps only its caption bar, expanded again it takes its expanded height. The window
// calls fitCollapsed and fitExpanded from its panel handlers.
class LogPanel final : public RollOutPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogPanel)

public:
    LogPanel(const QString& caption, int height, int expandedHeight, QWidget* parent);

    QPlainTextEdit* memo() const { return m_memo; }

    void fitCollapsed();
    void fitExpanded();
    // One chunk of a run's output as one new line.
    void append(const QString& chunk);

private:
    QPlainTextEdit* m_memo;
    int m_expandedHeight;
};
