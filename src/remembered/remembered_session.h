#pragma once

#include "remembered_lists.h"
#include "save_retry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace remembered {

// One window's remembered lists from start-up to close: the server text in the settings store, and
// the OU list file, found in the portable folder first, then in the OU folder, and written back
// where it was found in the encoding it was read with.
class Session {
public:
    // settings opens the store (a fresh handle each call) and may be empty: then nothing is stored.
    // ouRetry says when and how long an OU file save that another process got in the way of is
    // tried again.
    Session(std::function<std::unique_ptr<ServerListStore>()> settings, QString ouListFolder,
            QString portableOuListFolder, SaveRetry ouRetry = {});

    // The stored server text; empty when there is no store or no value, or the value is not text.
    // Reading does not create the store.
    QString loadServerList() const;
    // Stores the text; a store that cannot be written is passed over.
    void saveServerList(const QString& text) const;

    // The OU list from its file; nothing when there is no file or it cannot be read. A file that is
    // found is where the list goes back at close, even when it could not be read.
    std::optional<QStringList> loadOuList();

    struct SaveFailure {
        QString path;
        QString reason;
    };
    // With two or more OUs, writes them where the file was found, else into the OU folder under its
    // file name, in the encoding it was read with (the locale's when none was read). One OU or none
    // leaves an existing file as it is and creates none. A write that meets another process is
    // tried again as ouRetry says.
    std::optional<SaveFailure> saveOuList(const QStringList& ous) const;

private:
    std::function<std::unique_ptr<ServerListStore>()> m_settings;
    QString m_ouListFolder;
    QString m_portableOuListFolder;
    SaveRetry m_ouRetry;
    QString m_ouListPath; // the file found at load; empty when none
    TextEncoding m_ouListEncoding = TextEncoding::Locale;
};

} // namespace remembered
