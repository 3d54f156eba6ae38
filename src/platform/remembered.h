#pragma once

// Where the lists kept between runs live for the signed-in user.
#include "remembered_lists.h"

#include <QString>
#include <memory>

namespace platform {

// The store of the server list, on the organisation's own place: on Windows the value
// "ExchangeServers" under HKEY_CURRENT_USER\SOFTWARE\Corbinth through the registry core (a read
// creates no key, a value that is not text counts as none); elsewhere QSettings' native format
// under the organisation Corbinth.
std::unique_ptr<remembered::ServerListStore> userServerList();

struct OuListFolders {
    // Where the OU list file is written when none was found.
    QString folder;
    // Looked at first: a file there is read and written back there (a portable copy). Empty when
    // the file lives beside the program anyway.
    QString portableFolder;
};

// Windows: beside the program when a file can be made there (an unpacked copy). Otherwise (an
// installed copy; elsewhere always) the user's data folder, with a file beside the program read
// when present.
OuListFolders ouListFolders(const QString& programDir);

} // namespace platform
