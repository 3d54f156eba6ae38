#include "services.h"

#include "audit_file.h"

#include "paths.h"
#include "remembered.h"
#include "user.h"

#include <QDir>
#include <QStandardPaths>

Services platformServices(Dialogs& dialogs, runs::RunService& runs)
{
    const QString programDir = platform::programDir();
    const platform::OuListFolders ouFolders = platform::ouListFolders(programDir);
    return Services{dialogs, runs, &directory::runQuery, platform::userPrincipalName(), programDir,
                    &platform::userServerList, ouFolders.folder, ouFolders.portableFolder,
                    platform::userDnsDomainName(),
                    // The same folder on both systems: AppData\Roaming\Corbinth\Velmaro on Windows,
                    // ~/.local/share/Corbinth/Velmaro (XDG_DATA_HOME) on Unix.
                    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(audit::FileName)};
}
