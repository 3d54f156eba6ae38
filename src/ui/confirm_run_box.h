#pragma once

#include "dialogs.h"

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;
class ScriptTextModel;

// The confirmation of a run: the question with the rows the script covers, and under them the
// script that will run, collapsed at first behind "Show script…"; OK, "Test run" (when offered) and
// Cancel. OK is the default, as in the platform's confirmation box: Enter confirms, Escape cancels;
// Enter on a focused button presses that button, and Enter in the script view does nothing, so
// reading a delete script never runs it. The script is shown by a list view with uniform rows over
// ScriptTextModel, filled when first shown, so even a million-row script costs only the rows on
// screen; its Copy takes whole lines, "Copy script" the whole text, "Save script…" the file's bytes.
class ConfirmRunBox final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmRunBox)

public:
    // "Save script…" asks for its file and tells a failure through dialogs.
    ConfirmRunBox(const RunConfirmation& confirmation, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ConfirmRunBox() override;

    RunAnswer answer() const { return m_answer; }

    // "The script covers N rows."
    static QString coverText(int rows);

    QPushButton* showScriptButton() const { return m_showScript; }
    QPushButton* testRunButton() const { return m_testRun; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* copyScriptButton() const { return m_copyScript; }
    QPushButton* saveScriptButton() const { return m_saveScript; }
    QListView* scriptView() const { return m_view; }
    QWidget* details() const { return m_details; }

private:
    void toggleScript();
    void copySelectedLines();
    void saveScript();

    RunConfirmation m_confirmation;
    Dialogs& m_dialogs;
    RunAnswer m_answer = RunAnswer::Cancel;
    QPushButton* m_showScript = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_testRun = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_copyScript = nullptr;
    QPushButton* m_saveScript = nullptr;
    QWidget* m_details = nullptr;
    QListView* m_view = nullptr;
    ScriptTextModel* m_model = nullptr;
    bool m_filled = false;
};
