#pragma once

#include "dialogs.h"

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;
class ScriptTextModel;

// The confirmation of a run: the question, and under it the script that will run, collapsed at
// first behind "Show script…", with the rows it covers; OK, "Test run" (when offered) and Cancel.
// OK is the default, as in the platform's confirmation box: Enter confirms, Escape cancels.
// The script is shown by a list view with uniform rows over ScriptTextModel, filled when first
// shown, so even a million-row script costs only the rows on screen.
class ConfirmRunBox final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmRunBox)

public:
    explicit ConfirmRunBox(const RunConfirmation& confirmation, QWidget* parent = nullptr);
    ~ConfirmRunBox() override;

    RunAnswer answer() const { return m_answer; }

    // "N rows" as the details area says it.
    static QString coverText(int rows);

    QPushButton* showScriptButton() const { return m_showScript; }
    QPushButton* testRunButton() const { return m_testRun; }
    QPushButton* okButton() const { return m_ok; }
    QListView* scriptView() const { return m_view; }
    QWidget* details() const { return m_details; }

private:
    void toggleScript();

    RunConfirmation m_confirmation;
    RunAnswer m_answer = RunAnswer::Cancel;
    QPushButton* m_showScript = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_testRun = nullptr;
    QWidget* m_details = nullptr;
    QListView* m_view = nullptr;
    ScriptTextModel* m_model = nullptr;
    bool m_filled = false;
};
