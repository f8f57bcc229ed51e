// Root object and run-time class records: enough type information to create an
// object by its class record (the visual manager is chosen that way).
#pragma once

#include <windows.h>

class CObject;

struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    // IMPLEMENT_RUNTIMECLASS fills this with sizeof of the class.
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();  // null for classes that cannot be created by record
    // Points at the record of the base class named in the IMPLEMENT macro, which links the records
    // into a chain towards CObject.
    CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject
{
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* pClass) const;

    // This is the record that RUNTIME_CLASS(CObject) yields, and the one a direct subclass names
    // as its base.
    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    // Objects can be neither copied nor assigned, and every derived class inherits that.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Pastes "class" before the class name, so RUNTIME_CLASS(CWnd) becomes &CWnd::classCWnd, the
// static record that DECLARE_DYNAMIC declares.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                 \
public:                                             \
    static CRuntimeClass class##class_name;         \
    CRuntimeClass* GetRuntimeClass() const override;

// Adds a static CreateObject to DECLARE_DYNAMIC; IMPLEMENT_DYNCREATE defines it and stores its
// address in the record.
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// Defines the static record (the name as a string, the size, the creation function and the base
// record) and the GetRuntimeClass override that returns it.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                           \
    CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), pfnNew, \
                                                   RUNTIME_CLASS(base_class_name)};           \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// Stores a null creation function, so the class has a record but cannot be created through it.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

// The class needs a default constructor, because CreateObject is a plain "new class_name".
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)         \
    CObject* class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)
