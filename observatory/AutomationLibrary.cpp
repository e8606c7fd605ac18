/*
 * Turns the introspection XML embedded as a Qt resource into an AutomationLibrary of classes and
 * members, and offers lookups by class name, dispatch id and member name. ParseAutomationLibrary
 * walks the text with QXmlStreamReader and keeps pointers to the class and the member being
 * filled. Annotations prefixed "ClarityII." supply the library, class and member values. A
 * property or method without any such annotation is dropped when its element ends.
 * ClarityIILibrary parses once, on first use.
 */
#include "observatory/AutomationLibrary.h"

#include "model/Errors.h"
#include "model/NumberText.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Only annotations whose name starts with this are read; the prefix is cut off before the key is
// matched.
constexpr const char *kAnnotationPrefix = "ClarityII.";

std::string attribute(const QXmlStreamReader &xml, const char *name) {
    return xml.attributes().value(QLatin1StringView(name)).toString().toStdString();
}

// Any text TryStrToInt64 rejects raises an Exception naming the member and the key, e.g. a DispId
// of "x".
int annotationNumber(const std::string &owner, const std::string &key, const std::string &text) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw Exception("ClarityII library: " + owner + " has a bad " + key + " \"" + text + "\"");
    return static_cast<int>(value);
}

// The <interface> element of the given name, cut from the text so introspection shows exactly
// what is stored.
std::string interfaceElement(const std::string &xml, const std::string &name) {
    // Found by plain text search on the opening tag, so the stored text keeps the original
    // attributes and spacing; the end is the first closing tag after that start.
    const auto start = xml.find("<interface name=\"" + name + "\"");
    const auto end = xml.find("</interface>", start);
    if (start == std::string::npos || end == std::string::npos)
        throw Exception("ClarityII library: interface " + name + " not found");
    // The length runs through the closing tag itself, and a newline is appended.
    return xml.substr(start, end + std::string("</interface>").size() - start) + "\n";
}

// A class needs its ClassGuid, ProgID and Class annotations and at least one kept member; the
// interface GUID is not required.
void checkClass(const AutomationClass &c) {
    if (c.classGuid.empty() || c.progId.empty() || c.className.empty() || c.members.empty())
        throw Exception("ClarityII library: interface " + c.interfaceName +
                        " lacks its class description");
}

} // namespace

// Linear search in which the first match wins; nullptr means no member has that id.
const AutomationMember *AutomationClass::memberByDispId(int dispId) const {
    for (const auto &m : members)
        if (m.dispId == dispId)
            return &m;
    return nullptr;
}

const AutomationMember *AutomationClass::memberByName(const std::string &name) const {
    for (const auto &m : members)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Throws instead of returning null when no class has that name.
const AutomationClass &AutomationLibrary::byClassName(const std::string &className) const {
    for (const auto &c : classes)
        if (c.className == className)
            return c;
    throw Exception("ClarityII library: class " + className + " not found");
}

AutomationLibrary ParseAutomationLibrary(const std::string &text) {
    AutomationLibrary library;
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    // Point at the back of library.classes and of current->members; each is reset when its element
    // ends, before the next append into the same vector.
    AutomationClass *current = nullptr;
    AutomationMember *member = nullptr;
    bool dispatchMember = false; // a member of the library's tables, not Invoke or Release
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // End tags close what the start tag opened: the class is checked and left, and a member is
        // checked and possibly dropped.
        if (token == QXmlStreamReader::EndElement) {
            const auto name = xml.name();
            if (name == QLatin1StringView("interface")) {
                checkClass(*current);
                current = nullptr;
            } else if (name == QLatin1StringView("property") ||
                       name == QLatin1StringView("method")) {
                // A member marked by any prefixed annotation must carry a non-zero DispId.
                if (member != nullptr && dispatchMember && member->dispId == 0)
                    throw Exception("ClarityII library: " + member->name + " has no DispId");
                // The unmarked member is still the last one appended, so popping the back removes
                // exactly it.
                if (member != nullptr && !dispatchMember)
                    current->members.pop_back();
                member = nullptr;
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1StringView("interface")) {
            library.classes.emplace_back();
            current = &library.classes.back();
            current->interfaceName = attribute(xml, "name");
            // The stored introspection is cut from the whole text by the name just read.
            current->introspection = interfaceElement(text, current->interfaceName);
        } else if (current != nullptr &&
                   (name == QLatin1StringView("property") || name == QLatin1StringView("method"))) {
            current->members.emplace_back();
            member = &current->members.back();
            member->name = attribute(xml, "name");
            member->isMethod = name == QLatin1StringView("method");
            // A property's D-Bus type comes from its type attribute; a method's type comes from
            // its out argument.
            if (!member->isMethod)
                member->signature = attribute(xml, "type");
            dispatchMember = false;
        } else if (member != nullptr && name == QLatin1StringView("arg")) {
            // Only an out argument sets the signature; with several out arguments, the last one
            // wins.
            if (attribute(xml, "direction") == "out")
                member->signature = attribute(xml, "type");
        } else if (name == QLatin1StringView("annotation")) {
            std::string key = attribute(xml, "name");
            const std::string value = attribute(xml, "value");
            if (key.rfind(kAnnotationPrefix, 0) != 0)
                continue;
            key.erase(0, std::string(kAnnotationPrefix).size());
            // Inside a member, any prefixed annotation marks it as a dispatch member, even one
            // with an unknown key. Outside a member but inside an interface, the annotation
            // describes the library or the class.
            if (member != nullptr) {
                dispatchMember = true;
                if (key == "DispId")
                    member->dispId = annotationNumber(member->name, key, value);
                else if (key == "Slot")
                    member->slot = annotationNumber(member->name, key, value);
                else if (key == "Type")
                    member->comType = value;
            } else if (current != nullptr) {
                // The library values may sit in any interface; a later interface overwrites an
                // earlier one's.
                if (key == "LibraryGuid")
                    library.guid = value;
                else if (key == "LibraryVersion")
                    library.version = value;
                else if (key == "LibraryHelpString")
                    library.helpString = value;
                else if (key == "InterfaceGuid")
                    current->interfaceGuid = value;
                else if (key == "Class") {
                    current->className = value;
                    // The object path is derived from the class, e.g. Class "VavuvArezovII" gives
                    // "/VavuvArezovII".
                    current->objectPath = "/" + value;
                } else if (key == "ClassGuid")
                    current->classGuid = value;
                else if (key == "ClassHelpString")
                    current->classHelpString = value;
                else if (key == "ProgID")
                    current->progId = value;
            }
        }
    }
    // A malformed document ends the loop at the error, and the error is raised here.
    if (xml.hasError())
        throw Exception("ClarityII library: " + xml.errorString().toStdString());
    // A text with no interface, or with no LibraryGuid or LibraryVersion annotation, is refused.
    if (library.guid.empty() || library.version.empty() || library.classes.empty())
        throw Exception("ClarityII library: no library description");
    return library;
}

std::string ClarityIIXml() {
    // Makes the observatory resource available before its file is opened, as Qt needs for
    // resources linked from a library.
    Q_INIT_RESOURCE(observatory);
    QFile file(QStringLiteral(":/observatory/ClarityII.xml"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("ClarityII library: the embedded description is missing");
    return file.readAll().toStdString();
}

const AutomationLibrary &ClarityIILibrary() {
    // Initialised on the first call only, even when several threads call at once; if parsing
    // throws, the next call tries again.
    static const AutomationLibrary library = ParseAutomationLibrary(ClarityIIXml());
    return library;
}
