#pragma once

#include "audit_record.h"
#include "move_scripts.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class BusyIndicator;
class Dialogs;
class LogPanel;
class WaitBar;
namespace runs {
class RunService;
struct Outcome;
} // namespace runs
namespace ui {
class ScriptKeeper;
}

// What the move dialog needs from its creator: the message boxes, the run service every PowerShell
// run goes through, and the main window's server box (its list and its current text).
struct MoveDialogServices {
    Dialogs& dialogs;
    runs::RunService& runs;
    std::function<QStringList()> serverList;
    std::function<QString()> server;
    // The signed-in user and the audit file, for the move's audit record.
    QString userPrincipalName;
    QString auditFile;
};

// The "Move mailboxes" dialog. It is created at start-up, hidden, and kept for the whole run, so its
// lists, selections, switches and log survive from one opening to the next. Controls carry their
// design names; the handlers keep theirs.
class TForm2 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(const MoveDialogServices& services, QWidget* parent = nullptr);
    ~TForm2() override;

    // Left column
    QLabel* sPanel1 = nullptr; // "Mailboxes to move:"
    QTableWidget* LBMailboxes = nullptr;
    // Middle column: the user mailbox side
    QLabel* sLabel1 = nullptr;
    QComboBox* CBDestServer = nullptr;
    QCheckBox* CBMoveMailbox = nullptr;
    QListWidget* LBDatabases = nullptr;
    // Right column: the archive side
    QLabel* sLabel2 = nullptr;
    QComboBox* CBDestArchServer = nullptr;
    QCheckBox* CBMoveArch = nullptr;
    QListWidget* LBArchDatabases = nullptr;
    // Under the columns
    QLabel* Records_found = nullptr;
    LogPanel* sRollOutPanel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // Bottom bar
    BusyIndicator* sArcPreloader2 = nullptr;
    QLabel* sLabel3 = nullptr;
    QLabel* sLabel4 = nullptr;
    QToolButton* BtnRefreshServers = nullptr;
    QPushButton* BtnMove = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Replaces the mailbox list: display names shown, GUIDs kept in the hidden second column.
    void setMailboxes(const QList<QPair<QString, QString>>& nameAndGuid);
    QStringList listedGuids() const;
    QStringList listedNames() const;

    // The database table (never shown): row 0 the header, then one row per database.
    const moves::DatabaseTable& databaseTable() const { return m_table; }
    // A refresh or a move is under way.
    bool isBusy() const;

    void FormShow();
    void BtnRefreshServersClick();
    void CBDestServerSelect();
    void CBDestArchServerSelect();
    void CBMoveMailboxClick();
    void CBMoveArchClick();
    void BtnCancelClick();
    void BtnMoveClick();
    void sRollOutPanel1AfterCollapse();
    void sRollOutPanel1AfterExpand();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    void showWait(const QString& text);
    void hideWait();
    void appendLog(const QString& chunk);
    // Appends the move's audit record; a test run (-WhatIf) is recorded as one.
    void auditMove(const moves::MoveInput& input, const QString& server, const runs::Outcome& outcome,
                   const std::optional<audit::RowTally>& tally, bool testRun, const ui::ScriptKeeper& keeper);

    MoveDialogServices m_services;
    moves::DatabaseTable m_table;
    WaitBar* m_waitBar = nullptr;
};
