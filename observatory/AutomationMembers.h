// What each automation member answers, read from the automation state records.
#pragma once

#include <QVariant>

#include <functional>
#include <map>
#include <string>

using MemberGetter = std::function<QVariant()>;
using MemberTable = std::map<std::string, MemberGetter>;

// Members of IVavuvArezovII, by name. Values carry their D-Bus types: QString, int, double, bool.
const MemberTable &VavuvArezovIIMembers();
// Members of IVavuvArezov, by name.
const MemberTable &VavuvArezovMembers();
// The table of a class by its name ("VavuvArezovII" or "VavuvArezov").
const MemberTable &MembersOfClass(const std::string &className);
