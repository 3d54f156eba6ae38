#pragma once

#include <QString>

// The directory query texts the console composes, in the ADSI SQL dialect.
namespace directory {

// Computer objects of the user's domain that carry the Exchange server capability (1).
QString serverSearchQuery(const QString& userDomain);

// Every organizationalUnit of the user's domain, ordered by name. Empty text when the domain has no
// dot, in which case no query is run.
QString ouListQuery(const QString& userDomain);

} // namespace directory
