/*
 * Gives objects a runtime type: descriptors linked to their base classes, tests along that chain,
 * and creation through a function pointer. RuntimeClassRegistration puts a descriptor into a
 * shared registry and takes it out again when destroyed, and FromName searches that registry by
 * name. A mutex guards the list in all three places.
 */
#include "platform/Object.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace {

// Creatable classes by name. Filled while libraries load (in any order) and read afterwards.
struct ClassRegistry
{
    std::mutex mutex;
    std::vector<CRuntimeClass*> classes;
};

// Built on first use, so a registration may run before this file's own statics are set up.
ClassRegistry& Registry()
{
    static ClassRegistry* registry = new ClassRegistry; // outlives every library's statics
    return *registry;
}

} // namespace

// constinit has the descriptor ready before any dynamic initialisation runs. The null base ends
// each walk up the chain, and schema 0xFFFF is what IsSerializable takes as "not serializable".
constinit CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};

CObject::~CObject() = default;

CRuntimeClass* CObject::GetThisClass() { return &classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject) {
        QvLog("CRuntimeClass::CreateObject: %s is not creatable", m_lpszClassName);
        return nullptr;
    }
    return m_pfnCreateObject();
}

// A class counts as derived from itself, because the walk starts at this. Descriptors are compared
// by address, not by name.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass)
        return FALSE;
    for (const CRuntimeClass* c = this; c; c = c->GetBaseClass()) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

// If two classes share a name, the one registered first is returned.
CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (CRuntimeClass* c : r.classes) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    }
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    // Class names are plain ASCII identifiers; anything else names no class.
    std::string narrow;
    for (const WCHAR* p = lpszClassName; *p; ++p) {
        // Checked before the cast to char, which could turn a wider character into a different,
        // valid one.
        if (*p >= 0x80)
            return nullptr;
        narrow.push_back((char)*p);
    }
    return FromName(narrow.c_str());
}

namespace qv {

RuntimeClassRegistration::RuntimeClassRegistration(CRuntimeClass* pClass) : m_pClass(pClass)
{
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes.push_back(pClass);
}

// Removes a single entry, so a descriptor registered twice stays findable until its second
// registration ends as well.
RuntimeClassRegistration::~RuntimeClassRegistration()
{
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.classes.begin(); it != r.classes.end(); ++it) {
        if (*it == m_pClass) {
            r.classes.erase(it);
            break;
        }
    }
}

} // namespace qv
