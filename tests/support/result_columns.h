#pragma once

#include <QStringList>

// The header line Export-Csv writes for a "User Mailboxes" query: calculated properties by their
// given names, plainly selected ones as the statistics objects spell them.
inline const QStringList MailboxColumns = {QStringLiteral("UserDisplayName"),
                                           QStringLiteral("ServerName"),
                                           QStringLiteral("DatabaseName"),
                                           QStringLiteral("LastLogonTime"),
                                           QStringLiteral("ItemCount"),
                                           QStringLiteral("MailboxSize (GB)"),
                                           QStringLiteral("IsArchiveMailbox"),
                                           QStringLiteral("DatabaseIssueWarningQuota"),
                                           QStringLiteral("DatabaseProhibitSendQuota"),
                                           QStringLiteral("DatabaseProhibitSendReceiveQuota"),
                                           QStringLiteral("DisconnectReason"),
                                           QStringLiteral("MailboxGuid")};

// The header line of a "Mailbox Databases" query.
inline const QStringList DatabaseColumns = {QStringLiteral("Identity"),
                                            QStringLiteral("ServerName"),
                                            QStringLiteral("DatabaseSize (GB)"),
                                            QStringLiteral("AvailableNewMailboxSpace (GB)"),
                                            QStringLiteral("ExchangeVersion"),
                                            QStringLiteral("WhenCreated"),
                                            QStringLiteral("EdbFilePath"),
                                            QStringLiteral("CircularLoggingEnabled"),
                                            QStringLiteral("Mounted"),
                                            QStringLiteral("MountAtStartup"),
                                            QStringLiteral("RpcClientAccessServer"),
                                            QStringLiteral("DeletedItemRetention"),
                                            QStringLiteral("LastFullBackup"),
                                            QStringLiteral("LastIncrementalBackup"),
                                            QStringLiteral("LastDifferentialBackup")};
