#include "services.h"

#include "paths.h"
#include "remembered.h"
#include "user.h"

Services platformServices(Dialogs& dialogs, runs::RunService& runs)
{
    const QString programDir = platform::programDir();
    const platform::OuListFolders ouFolders = platform::ouListFolders(programDir);
    return Services{dialogs,
                    runs,
                    &directory::runQuery,
                    platform::userPrincipalName(),
                    programDir,
                    &platform::userServerList,
                    ouFolders.folder,
                    ouFolders.portableFolder,
                    platform::userDnsDomainName()};
}
