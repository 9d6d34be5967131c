#pragma once
// The program's version information (product name, version, copyright and the rest), as the
// build wrote it: the About page shows it.
#include <QString>

#include <map>

namespace numdesk {

using VersionInfo = std::map<QString, QString>;

// Enters each of the twelve version keys; an entry already in the map is kept.
void ReadVersionInfo(VersionInfo& info);

}  // namespace numdesk
