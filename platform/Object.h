#pragma once
// CObject and the runtime classes behind IsKindOf, CreateObject and the archive's class names.
//
// A CRuntimeClass is a constant-initialised aggregate (no constructor runs for it), and its base
// is reached through a function, so a class's runtime information is complete before any code of
// any shared library runs. Only the by-name registry needs start-up work; it lives in a
// construct-on-first-use table guarded by a mutex, so no initialisation order matters.
#include "platform/WinTypes.h"

class CObject;
class CArchive;

struct PLATFORM_API CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF for classes that are not serial
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object of the class on the heap; null (and a log line) when the class has no creator.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // The creatable class registered under that name (case-sensitive), or null.
    static CRuntimeClass* FromName(const char* lpszClassName);
    static CRuntimeClass* FromName(LPCWSTR lpszClassName);
};

namespace qv {
// Enters a creatable class in the by-name registry for the life of its library.
class PLATFORM_API RuntimeClassRegistration
{
public:
    explicit RuntimeClassRegistration(CRuntimeClass* pClass);
    ~RuntimeClassRegistration();
    RuntimeClassRegistration(const RuntimeClassRegistration&) = delete;
    RuntimeClassRegistration& operator=(const RuntimeClassRegistration&) = delete;

private:
    CRuntimeClass* m_pClass;
};
} // namespace qv

class PLATFORM_API CObject
{
public:
    virtual ~CObject();
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass();

protected:
    CObject() = default;

private:
    // As in the class library: objects are not copied through their base.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                        \
public:                                                    \
    static CRuntimeClass class##class_name;                \
    [[maybe_unused]] static CRuntimeClass* GetThisClass(); \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// Serial classes are creatable by name; the schema travels with the runtime class.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define QV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                                     \
    constinit CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), (UINT)(wSchema), \
                                                             pfnNew, &base_class_name::GetThisClass};               \
    CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }                            \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    QV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                      \
    CObject* class_name::CreateObject() { return new class_name; }                            \
    QV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, &class_name::CreateObject) \
    static const qv::RuntimeClassRegistration qv_register_##class_name(&class_name::class##class_name);

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                 \
    CObject* class_name::CreateObject() { return new class_name; }                             \
    QV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, &class_name::CreateObject) \
    static const qv::RuntimeClassRegistration qv_register_##class_name(&class_name::class##class_name);

// Checked down-casts: DYNAMIC_DOWNCAST gives null for an object of another class.
template <class T> T* qvDynamicDowncast(CObject* p)
{
    return (p && p->IsKindOf(T::GetThisClass())) ? static_cast<T*>(p) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) (qvDynamicDowncast<class_name>(object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
