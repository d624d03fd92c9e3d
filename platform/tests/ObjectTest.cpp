/*
 * Checks runtime class data: the chain of base classes, creation by class or by name, and checked
 * downcasts. A small family of classes declares the three levels of support, dynamic, creatable
 * and serializable, and the tests compare what each level allows. The last test reads the same
 * data for the library's exception classes.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/Object.h"

namespace {

class CAnimal : public CObject
{
    DECLARE_DYNAMIC(CAnimal)
};

class CDog : public CAnimal
{
    DECLARE_DYNCREATE(CDog)
public:
    int m_nLegs = 4;
};

class CPuppy : public CDog
{
    // Serializable support includes the creatable kind, so this class can also be made by
    // CreateObject.
    DECLARE_SERIAL(CPuppy)
};

class CCat : public CAnimal
{
    DECLARE_DYNCREATE(CCat)
};

} // namespace

// The macros define the data declared in the classes, each linked to the named base. The last
// argument for CPuppy is its schema number, read back as 2 below.
IMPLEMENT_DYNAMIC(CAnimal, CObject)
IMPLEMENT_DYNCREATE(CDog, CAnimal)
IMPLEMENT_SERIAL(CPuppy, CDog, 2)
IMPLEMENT_DYNCREATE(CCat, CAnimal)

TEST(Object, IsKindOfFollowsTheHierarchy)
{
    CPuppy puppy;
    CCat cat;
    const CObject* objects[] = {&puppy, &cat};
    struct Case
    {
        // Index into objects: 0 is the puppy, 1 the cat. The cat shares CAnimal with the puppy but
        // neither CDog nor CPuppy, so siblings must not match.
        int object;
        CRuntimeClass* cls;
        bool kind;
    } cases[] = {
        {0, RUNTIME_CLASS(CPuppy), true},  {0, RUNTIME_CLASS(CDog), true},    {0, RUNTIME_CLASS(CAnimal), true},
        {0, RUNTIME_CLASS(CObject), true}, {0, RUNTIME_CLASS(CCat), false},   {1, RUNTIME_CLASS(CDog), false},
        {1, RUNTIME_CLASS(CAnimal), true}, {1, RUNTIME_CLASS(CPuppy), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(objects[c.object]->IsKindOf(c.cls), c.kind) << c.object << " " << c.cls->m_lpszClassName;
    EXPECT_FALSE(puppy.IsKindOf(nullptr));
    EXPECT_STREQ(puppy.GetRuntimeClass()->m_lpszClassName, "CPuppy");
    EXPECT_EQ(puppy.GetRuntimeClass()->GetBaseClass(), RUNTIME_CLASS(CDog));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->GetBaseClass(), nullptr);
}

TEST(Object, CreateObjectFromRuntimeClassAndName)
{
    CObject* p = RUNTIME_CLASS(CDog)->CreateObject();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass(), RUNTIME_CLASS(CDog));
    // The initial value 4 shows that the constructor really ran, not just that memory was
    // obtained.
    EXPECT_EQ(static_cast<CDog*>(p)->m_nLegs, 4);
    delete p;

    EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr); // dynamic only: not creatable

    CRuntimeClass* byName = CRuntimeClass::FromName("CPuppy");
    ASSERT_EQ(byName, RUNTIME_CLASS(CPuppy));
    EXPECT_EQ(byName->m_wSchema, 2u);
    EXPECT_EQ(CRuntimeClass::FromName(u"CCat"), RUNTIME_CLASS(CCat));
    // A class with dynamic support only is not found by name, names are compared with case, and a
    // null name gives null.
    EXPECT_EQ(CRuntimeClass::FromName("CAnimal"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("cpuppy"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName((const char*)nullptr), nullptr);

    CObject* q = byName->CreateObject();
    EXPECT_TRUE(q->IsSerializable());
    // Creatable is not enough: CDog lacks the schema that serializable classes have.
    EXPECT_FALSE(CDog().IsSerializable());
    delete q;
}

TEST(Object, DowncastsChecked)
{
    CPuppy puppy;
    CCat cat;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, &puppy), &puppy);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, &cat), nullptr);
    // A null pointer passes through the cast as null instead of being read.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, (CObject*)nullptr), nullptr);
}

TEST(Object, RuntimeClassesOfTheLibraryAreConstantInitialised)
{
    // The exception classes live in the platform library; their runtime data is there before
    // any constructor of that library runs, and their chain ends at CObject.
    EXPECT_STREQ(RUNTIME_CLASS(CFileException)->m_lpszClassName, "CFileException");
    EXPECT_TRUE(RUNTIME_CLASS(CInvalidArgException)->IsDerivedFrom(RUNTIME_CLASS(CException)));
    EXPECT_TRUE(RUNTIME_CLASS(CInvalidArgException)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(RUNTIME_CLASS(CException)->IsDerivedFrom(RUNTIME_CLASS(CFileException)));
}
