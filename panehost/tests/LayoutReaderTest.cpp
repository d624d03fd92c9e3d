// The layout description read into frames, styles, split and placement records: the order of
// elements, global references, optional limits, split flags and rates; and what bad input gives
// (unknown names and GUIDs, malformed GUIDs, overlong split texts, rates that are no numbers, text
// that is no XML). Then the XML cursor itself and the DOM wrapper.
#include <gtest/gtest.h>

#include "LayoutFixture.h"
#include "panehost/Markup.h"
#include "panehost/XmlAnalysis.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/TempFolder.h"

using namespace unittest;

namespace {

// Runs the reader on one text and owns what it produced. LoadDoc hands over plain pointers in both
// arrays, so the destructor frees them, also when an ASSERT leaves the test early.
struct Loaded
{
    CArray<CPanehostDoc*, CPanehostDoc*> frames;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> globals;
    BOOL ok = FALSE;
    explicit Loaded(const std::string& text)
    {
        // Helpers are made while the text is read. Without the registration GetHelper would be
        // null even for a known GUID.
        RegisterTestClasses();
        ok = CPanehostWnd::LoadDoc(CString {CStringA(text.c_str())}, frames, globals);
    }
    ~Loaded()
    {
        // Each frame is cleared before it is deleted. The global records go last, because the
        // styles of a frame can still point at them.
        for (INT_PTR i = 0; i < frames.GetCount(); ++i) {
            frames[i]->Clear();
            delete frames[i];
        }
        for (INT_PTR i = 0; i < globals.GetCount(); ++i)
            delete globals[i];
    }
};

std::string Frame(const std::string& name, const std::string& body)
{
    // The helper stands before the body. Callers put unit records ahead of the styles that name
    // them, the order StandardLayout uses too.
    return std::string("<Panehost><NAME>") + name + "</NAME><HELPER><GUID>" + kHelperGuidText + "</GUID></HELPER>" +
           body + "</Panehost>";
}

TEST(LayoutReader, ReadsTheStandardLayout)
{
    Loaded l(StandardLayout());
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.globals.GetCount(), 1);
    EXPECT_EQ(l.globals[0]->m_strName, CString(u"Ticker"));
    EXPECT_TRUE(l.globals[0]->m_bGlobal); // referenced by style a
    EXPECT_EQ(l.globals[0]->m_nHeightMin, 40);
    ASSERT_EQ(l.frames.GetCount(), 3);
    CPanehostDoc* a = l.frames[0];
    EXPECT_EQ(a->GetName(), CString(u"A"));
    ASSERT_NE(a->GetHelper(), nullptr);
    EXPECT_TRUE(a->GetHelper()->IsKindOf(RUNTIME_CLASS(RecordingHelper)));
    EXPECT_EQ(a->GetHelper()->GetDocument(), a);
    // Three records but four units in the style below: the fourth, Ticker, belongs to the global
    // list and is not counted as the frame's own.
    EXPECT_EQ(a->GetBaseUnitInfoCount(), 3);
    CPanehostStyle* style = a->GetStyle(0);
    EXPECT_EQ(style->m_strName, CString(u"a"));
    ASSERT_EQ(style->m_arrUnits.GetCount(), 4);
    // This compares pointers: the style refers to the global record itself, not to a copy, so the
    // record must outlive the style.
    EXPECT_EQ(style->m_arrUnits[3], l.globals[0]);
    EXPECT_EQ(style->m_arrParams[0], CString(u"ID=1;"));
    ASSERT_EQ(style->m_arrSplits.GetCount(), 2);
    const _SPLIT_INFO* s1 = style->m_arrSplits[0];
    EXPECT_EQ(CString(s1->szName), CString(u"S1"));
    EXPECT_EQ(CString(s1->szType), CString(u"H_LINE"));
    EXPECT_EQ(CString(s1->szLeft), CString(u"List"));
    EXPECT_EQ(CString(s1->szRight), CString(u"S2"));
    EXPECT_TRUE(s1->bMobile);
    // An exact comparison works here because the text "0.3" must become the same double as the
    // literal.
    EXPECT_EQ(s1->dRate, 0.3);
    EXPECT_FALSE(style->m_arrSplits[1]->bMobile);
    EXPECT_EQ(l.frames[1]->GetStyleCount(), 0);
    EXPECT_EQ(l.frames[2]->GetStyleCount(), 2);
}

TEST(LayoutReader, RecordFieldsAndOptionalLimits)
{
    // The fields have distinct values, so two that were mixed up would show. RATE has an empty
    // HEIGHT, the HEIGHT element has no MIN, and WIDTH is absent altogether.
    std::string unit = "<BaseUnit><NAME>Quote</NAME><GUID>11111111-2222-3333-4444-555555555555</GUID>"
                       "<LOCATION X=\"5\" Y=\"6\"/><SIZE CX=\"70\" CY=\"80\"/><BORDERSTYLE>2</BORDERSTYLE>"
                       "<LEFTRATE>0.25</LEFTRATE><TOPRATE>0.5</TOPRATE><RIGHTRATE>0.75</RIGHTRATE>"
                       "<BOTTOMRATE>1</BOTTOMRATE><RATE WIDTH=\"3.5\" HEIGHT=\"\"/><HEIGHT MAX=\"300\"/></BaseUnit>";
    std::string text = "<r>" + Frame("F", unit + UnitRecord("Plain")) + "</r>";
    Loaded l(text);
    ASSERT_EQ(l.frames.GetCount(), 1);
    ASSERT_EQ(l.frames[0]->GetBaseUnitInfoCount(), 2);
    const CBaseUnitInfo* r = l.frames[0]->GetBaseUnitInfo(0);
    EXPECT_EQ(r->m_nX, 5);
    EXPECT_EQ(r->m_nY, 6);
    EXPECT_EQ(r->m_nCX, 70);
    EXPECT_EQ(r->m_nCY, 80);
    EXPECT_EQ(r->m_nBorderStyle, 2);
    EXPECT_EQ(r->m_dLeftRate, 0.25);
    EXPECT_EQ(r->m_dBottomRate, 1.0);
    EXPECT_EQ(r->m_dRateWidth, 3.5);
    EXPECT_EQ(r->m_dRateHeight, 10.0); // empty: unchanged
    EXPECT_EQ(r->m_nHeightMax, 300);   // MAX without MIN
    EXPECT_EQ(r->m_nHeightMin, 0);
    const CBaseUnitInfo* plain = l.frames[0]->GetBaseUnitInfo(1);
    // With no WIDTH element the limits stay at their defaults, 0 and 10000, which puts no
    // practical bound on the unit's width.
    EXPECT_EQ(plain->m_nWidthMin, 0);
    EXPECT_EQ(plain->m_nWidthMax, 10000);
    EXPECT_EQ(plain->m_dRateWidth, 10.0);
    // The lookup by name returns the same object as the lookup by index, and it is case sensitive:
    // "plain" does not find "Plain".
    EXPECT_EQ(l.frames[0]->GetBaseUnitInfo(u"Plain"), plain);
    EXPECT_EQ(l.frames[0]->GetBaseUnitInfo(u"plain"), nullptr);
}

TEST(LayoutReader, ChineseTextsArriveWhole)
{
    RegisterTestClasses();
    CArray<CPanehostDoc*, CPanehostDoc*> frames;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> globals;
    // The wide text goes straight to LoadDoc; Loaded would first take it through a narrow string.
    // With no GLOBAL in it, only the one frame has to be freed afterwards.
    CString text = CString(u"<r><Panehost><NAME>分类报价</NAME><STYLE><NAME>综合排名</NAME></STYLE></Panehost></r>");
    ASSERT_TRUE(CPanehostWnd::LoadDoc(text, frames, globals));
    ASSERT_EQ(frames.GetCount(), 1);
    EXPECT_EQ(frames[0]->GetName(), CString(u"分类报价"));
    EXPECT_EQ(frames[0]->GetStyle(0)->m_strName, CString(u"综合排名"));
    EXPECT_EQ(frames[0]->GetHelper(), nullptr); // no HELPER: no helper
    frames[0]->Clear();
    delete frames[0];
}

TEST(LayoutReader, SplitFlagsRatesAndOverlongTexts)
{
    // Each split breaks a different rule: B leaves out MOBILE and LRATE, C has words where a flag
    // and a number belong, D a rate above 1, and the last one overlong texts with a rate below 0.
    // None of them is refused; the reader substitutes a usable value.
    std::string style = "<STYLE><NAME>s</NAME>"
                        "<SPLIT NAME=\"A\" TYPE=\"H_LINE\" MOBILE=\"0\" LEFT=\"x\" RIGHT=\"y\" LRATE=\"0.4\"/>"
                        "<SPLIT NAME=\"B\" TYPE=\"h_line\" LEFT=\"x\" RIGHT=\"y\"/>"
                        "<SPLIT NAME=\"C\" MOBILE=\"no\" LRATE=\"nan\"/>"
                        "<SPLIT NAME=\"D\" LRATE=\"2.5\"/>"
                        "<SPLIT NAME=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" TYPE=\"H_LINE_AND_MUCH_MORE_TEXT\" "
                        "LEFT=\"0123456789012345678901\" RIGHT=\"r\" LRATE=\"-1\"/></STYLE>";
    Loaded l("<r>" + Frame("F", style) + "</r>");
    ASSERT_EQ(l.frames.GetCount(), 1);
    const auto& splits = l.frames[0]->GetStyle(0)->m_arrSplits;
    ASSERT_EQ(splits.GetCount(), 5);
    EXPECT_FALSE(splits[0]->bMobile);
    EXPECT_EQ(splits[0]->dRate, 0.4);
    EXPECT_TRUE(splits[1]->bMobile);  // no MOBILE: movable
    EXPECT_EQ(splits[1]->dRate, 0.0); // no LRATE: 0
    EXPECT_TRUE(splits[2]->bMobile);  // anything but "0"
    EXPECT_EQ(splits[2]->dRate, 0.0); // no number
    EXPECT_EQ(splits[3]->dRate, 1.0); // held inside 0..1
    // Each text keeps its first 19 characters: the 26 letters end at S, and the 22 digits lose
    // their last three. Names and references are cut at the same length, so two long names that
    // differ only after that point would become equal.
    EXPECT_EQ(CString(splits[4]->szName), CString(u"ABCDEFGHIJKLMNOPQRS"));
    EXPECT_EQ(CString(splits[4]->szType), CString(u"H_LINE_AND_MUCH_MOR"));
    EXPECT_EQ(CString(splits[4]->szLeft), CString(u"0123456789012345678"));
    // The rate of -1 is raised to the lower bound, as 2.5 was lowered to the upper one.
    EXPECT_EQ(splits[4]->dRate, 0.0);
}

TEST(LayoutReader, BadNamesAndGuidsAreLeftOut)
{
    // Three kinds of bad reference are mixed with a good one: a record whose GUID cannot be
    // parsed, a name without any record, and a well-formed GUID that no class is registered for.
    std::string body = UnitRecord("Good") + UnitRecord("Bad", "", "not-a-guid") +
                       UnitRecord("Stranger", "", "99999999-2222-3333-4444-555555555555") +
                       "<STYLE><NAME>s</NAME><BaseUnit NAME=\"Good\" PARAM=\"\"/><BaseUnit NAME=\"Bad\" PARAM=\"\"/>"
                       "<BaseUnit NAME=\"Nobody\" PARAM=\"\"/><BaseUnit NAME=\"Stranger\" PARAM=\"\"/></STYLE>";
    std::string text = "<r>" + Frame("F", body) + Frame("G", "") + "</r>";
    // The inner search stops at the record named Good, which already lies behind frame F's helper.
    // The next helper GUID after it is therefore frame G's, and F keeps its own. 36 is the length
    // of a GUID text.
    text.replace(text.find(kHelperGuidText, text.find("<NAME>G")), 36, "77777777-2222-3333-4444-555555555555");
    Loaded l(text);
    ASSERT_EQ(l.frames.GetCount(), 2);
    // The malformed GUID refuses its record; the unknown name makes no reference.
    EXPECT_EQ(l.frames[0]->GetBaseUnitInfoCount(), 2);
    EXPECT_EQ(l.frames[0]->GetBaseUnitInfo(u"Bad"), nullptr);
    const auto& units = l.frames[0]->GetStyle(0)->m_arrUnits;
    // Of the four references two remain. Stranger stays because reading checks only the form of a
    // unit's GUID, not whether its class exists.
    ASSERT_EQ(units.GetCount(), 2);
    EXPECT_EQ(units[0]->m_strName, CString(u"Good"));
    EXPECT_EQ(units[1]->m_strName, CString(u"Stranger"));
    // A helper class nobody registered: the frame has none.
    EXPECT_EQ(l.frames[1]->GetHelper(), nullptr);
    // The unregistered unit class is refused when units are made (see the frame test below).
    EXPECT_EQ(CPanehostDoc::GetRCBaseUnit(units[1]->m_guid), nullptr);
}

TEST(LayoutReader, TextThatIsNoXmlReadsNothing)
{
    // In the third text a Panehost element has been opened before the error; it must not leave a
    // half-read frame behind.
    for (const char* text : {"", "<r>", "<r><Panehost></r>", "plain words"}) {
        Loaded l(text);
        EXPECT_FALSE(l.ok) << text;
        EXPECT_EQ(l.frames.GetCount(), 0);
    }
    // The counterpart to the failures above: a frame with neither units nor styles, and no global
    // section, is still a successful read.
    Loaded only("<r>" + Frame("F", "") + "</r>"); // one frame, no GLOBAL
    EXPECT_TRUE(only.ok);
    EXPECT_EQ(only.frames.GetCount(), 1);
    EXPECT_EQ(only.globals.GetCount(), 0);
}

// Unknown unit classes in an opened frame: left out, the tree gives their place to the others.
class UnknownClassTest : public LayoutFixture
{
    void SetUp() override
    {
        // S is the first split and becomes the root. Loop names itself, and Twice asks for Known
        // and S, which are both in use already; neither may keep the frame from opening or give
        // Known a second place.
        std::string body = UnitRecord("Known") + UnitRecord("Stranger", "", "99999999-2222-3333-4444-555555555555") +
                           "<STYLE><NAME>s</NAME><BaseUnit NAME=\"Known\" PARAM=\"\"/>"
                           "<BaseUnit NAME=\"Stranger\" PARAM=\"\"/>"
                           "<SPLIT NAME=\"S\" LEFT=\"Stranger\" RIGHT=\"Known\" LRATE=\"0.5\"/>"
                           "<SPLIT NAME=\"Loop\" LEFT=\"S\" RIGHT=\"Loop\" LRATE=\"0.5\"/>"
                           "<SPLIT NAME=\"Twice\" LEFT=\"Known\" RIGHT=\"S\" LRATE=\"0.5\"/></STYLE>";
        // The global unit also has an unregistered GUID, so the main frame meets an unknown class
        // before any frame is opened.
        Start("<r><GLOBAL>" + UnitRecord("GhostTicker", "", "99999999-0000-3333-4444-555555555555") + "</GLOBAL>" +
              Frame("F", body) + "</r>");
    }
};

TEST_F(UnknownClassTest, FrameOpensWithoutThem)
{
    EXPECT_EQ(main->GetGlobalBaseUnitWndCount(), 0);
    // Starting the layout is not enough to have an active document here; this command opens the
    // first frame, F.
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(UnitNames(), (std::vector<std::string> {"Known"}));
    CSplitLine* root = ActiveDoc()->GetSplitRoot();
    ASSERT_NE(root, nullptr);
    // Stranger's side of S stays empty instead of S being removed, so Known is still the second
    // child.
    EXPECT_EQ(root->GetFirst(), nullptr);
    EXPECT_EQ(root->GetSecond(), Unit("Known"));
    CRect client;
    ActiveView()->GetClientRect(&client);
    const CBaseUnitInfo* r = Unit("Known")->GetBaseUnitInfo();
    // The description gave Known a width of 10. The match with the client area shows that the
    // layout writes the width it worked out back into the unit's record.
    EXPECT_EQ(r->m_nCX, client.Width() - 2);
}

// Damaged split trees: a split with splits under it that nothing places, or that names itself,
// is left out with everything under it; the frame opens with the rest of its tree.
struct DamagedSplits
{
    const char* what;
    // SPLIT elements as text, pasted into the style after its two unit references. The split named
    // R has to come first, as the test expects it at the root.
    const char* splits;
    const char* rootSecond; // the unit the root keeps on its right, "" none
};

class DamagedSplitsTest : public LayoutFixture, public ::testing::WithParamInterface<DamagedSplits>
{
    void SetUp() override
    {
        // Known and Other are registered and present in both cases, so whatever is absent from the
        // tree is due to the splits alone.
        Start("<r>" +
              Frame("F", UnitRecord("Known") + UnitRecord("Other") +
                             "<STYLE><NAME>s</NAME><BaseUnit NAME=\"Known\" PARAM=\"\"/>"
                             "<BaseUnit NAME=\"Other\" PARAM=\"\"/>" +
                             GetParam().splits + "</STYLE>") +
              "</r>");
    }
};

TEST_P(DamagedSplitsTest, FrameOpensWithTheRestOfItsTree)
{
    main->SendMessage(WM_COMMAND, PANEHOST_FIRST_ID);
    ASSERT_NE(ActiveDoc(), nullptr);
    CSplitLine* root = ActiveDoc()->GetSplitRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"R");
    EXPECT_EQ(root->GetFirst(), Unit("Known"));
    const std::string second = GetParam().rootSecond;
    // An empty rootSecond asks for a null right side. Otherwise the pointer must be that of the
    // very unit window found by name.
    EXPECT_EQ(root->GetSecond(), second.empty() ? nullptr : Unit(second.c_str()));
}

// In the first case R places two units and no split, so S0, which leads to S1, S2 and S3, hangs
// from nothing and the whole branch goes. In the second, S0 names itself and leads to S1, which
// holds Other; Other is dropped along with the branch and R's right side stays empty. The test
// names are chosen by index, so a third case needs a name of its own, as googletest requires them
// to be unique.
INSTANTIATE_TEST_SUITE_P(
    LayoutReader, DamagedSplitsTest,
    ::testing::Values(DamagedSplits {"root names a unit where its split was",
                                     "<SPLIT NAME=\"R\" LEFT=\"Known\" RIGHT=\"Other\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S0\" LEFT=\"S1\" RIGHT=\"S2\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S1\" LEFT=\"S3\" RIGHT=\"\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S2\" LEFT=\"\" RIGHT=\"\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S3\" LEFT=\"\" RIGHT=\"\" LRATE=\"0.5\"/>",
                                     "Other"},
                      DamagedSplits {"a split that names itself",
                                     "<SPLIT NAME=\"R\" LEFT=\"Known\" RIGHT=\"\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S0\" LEFT=\"S0\" RIGHT=\"S1\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S1\" LEFT=\"S2\" RIGHT=\"Other\" LRATE=\"0.5\"/>"
                                     "<SPLIT NAME=\"S2\" LEFT=\"\" RIGHT=\"\" LRATE=\"0.5\"/>",
                                     ""}),
    [](const auto& info) { return info.index == 0 ? std::string("UnplacedSplit") : std::string("SelfNamedSplit"); });

TEST(Markup, CursorMovesForwardThroughChildren)
{
    CMarkup xml;
    ASSERT_TRUE(
        xml.SetDoc(u"<root a=\"1\"><x>one</x><y k=\"v\"><z>deep</z></y><x>two</x><w><![CDATA[c<d]]></w></root>"));
    EXPECT_FALSE(xml.FindChildElem(u"root")); // the search starts among the root's children
    // A new object starts with its cursor before the first child, whatever the failed search did
    // to the one above.
    CMarkup fresh;
    fresh.SetDoc(u"<root><x>one</x><y/><x>two</x></root>");
    ASSERT_TRUE(fresh.FindChildElem(u"x"));
    EXPECT_EQ(fresh.GetChildData(), CString(u"one"));
    ASSERT_TRUE(fresh.FindChildElem(u"x")); // forward from the last found
    EXPECT_EQ(fresh.GetChildData(), CString(u"two"));
    EXPECT_FALSE(fresh.FindChildElem(u"y")); // behind us now
    // A failed search leaves the cursor where it was, on the second x, so its data can still be
    // read.
    EXPECT_EQ(fresh.GetChildData(), CString(u"two"));

    CMarkup m;
    m.SetDoc(u"<root><x>one</x><y k=\"v\"><z>deep</z></y><x>two</x><w><![CDATA[c<d]]></w></root>");
    ASSERT_TRUE(m.FindChildElem(u"y"));
    EXPECT_EQ(m.GetChildAttrib(u"k"), CString(u"v"));
    EXPECT_EQ(m.GetChildAttrib(u"missing"), CString());
    EXPECT_EQ(m.GetChildData(), CString()); // it holds elements
    // Going into y makes it the parent, and the searches now run among its children. GetTagName
    // reports this parent, not the child last found.
    ASSERT_TRUE(m.IntoElem());
    EXPECT_EQ(m.GetTagName(), CString(u"y"));
    // Without a name the next child is taken, whatever it is called.
    ASSERT_TRUE(m.FindChildElem());
    EXPECT_EQ(m.GetChildData(), CString(u"deep"));
    // Going out makes y the current child again, so the search for x continues behind it and finds
    // "two". Had the cursor gone back to the start, it would find "one".
    ASSERT_TRUE(m.OutOfElem());
    ASSERT_TRUE(m.FindChildElem(u"x")); // after y
    EXPECT_EQ(m.GetChildData(), CString(u"two"));
    ASSERT_TRUE(m.FindChildElem(u"w"));
    // The CDATA content comes back as plain text, with its "<" intact.
    EXPECT_EQ(m.GetChildData(), CString(u"c<d"));
    // The chain enters w, returns to the root's level and then fails on the second OutOfElem.
    EXPECT_FALSE(m.IntoElem() && m.OutOfElem() && m.OutOfElem()); // no parent above the root
}

TEST(Markup, DoctypesAndEntitiesAreNeverFollowed)
{
    CMarkup m;
    // The document type declares e as an external file. Parsing must succeed without opening that
    // file.
    ASSERT_TRUE(m.SetDoc(u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r><a>&e;</a></r>"));
    ASSERT_TRUE(m.FindChildElem(u"a"));
    // The reference stays in the data as the three characters written, so neither the file's
    // content nor an empty text takes its place.
    EXPECT_EQ(m.GetChildData(), CString(u"&e;"));
    EXPECT_FALSE(m.SetDoc(u"<r><a></r>"));
    // The failed SetDoc has also dropped the earlier document; otherwise its element a would still
    // be found.
    EXPECT_FALSE(m.FindChildElem(u"a"));
}

using MarkupFile = TempWorkFolder;

TEST_F(MarkupFile, LoadsThroughTheProgramsPaths)
{
    // The three bytes e8 a1 8c are one character in UTF-8, so the check below fails if bytes are
    // widened one by one instead of being decoded.
    WriteBytes(PathOf("site.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s><host>\xe8\xa1\x8c</host></s>");
    CMarkup m;
    ASSERT_TRUE(m.Load(u"SITE.XML")); // found whatever the case
    ASSERT_TRUE(m.FindChildElem(u"host"));
    EXPECT_EQ(m.GetChildData(), CString(u"行"));
    EXPECT_FALSE(m.Load(u"missing.xml"));
}

TEST_F(MarkupFile, LayoutFromAFile)
{
    RegisterTestClasses();
    WriteBytes(PathOf("StockBase.xml"), StandardLayout());
    CArray<CPanehostDoc*, CPanehostDoc*> frames;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> globals;
    // LoadFile gives the same result as LoadDoc on the same text, and it too finds the file
    // although the case of the name differs.
    ASSERT_TRUE(CPanehostWnd::LoadFile(u"stockbase.xml", frames, globals));
    EXPECT_EQ(frames.GetCount(), 3);
    EXPECT_EQ(globals.GetCount(), 1);
    for (INT_PTR i = 0; i < frames.GetCount(); ++i) {
        frames[i]->Clear();
        delete frames[i];
    }
    for (INT_PTR i = 0; i < globals.GetCount(); ++i)
        delete globals[i];
    EXPECT_FALSE(CPanehostWnd::LoadFile(u"none.xml", frames, globals));
}

TEST(XmlAnalysis, TextsNumbersAndAttributesByPath)
{
    CXmlAnalysis x;
    x.LoadXml(u"<cfg v=\"2\"><server port=\"1818\"><host>a.example</host></server><n>42</n><f>2.5</f></cfg>");
    IXMLDOMNode* root = x.GetDocumentElement();
    ASSERT_NE(root, nullptr);
    CString text = u"old";
    // Paths are relative to the node passed in: from the root element the path begins with server,
    // from the document it has to begin with cfg.
    CXmlAnalysis::GetElementText(root, u"server/host", text);
    EXPECT_EQ(text, CString(u"a.example"));
    // The star stands for one element level of any name, here server.
    CXmlAnalysis::GetElementText(x.GetDocument(), u"cfg/*/host", text);
    EXPECT_EQ(text, CString(u"a.example"));
    // A valid path that finds nothing empties the text; the former value does not survive.
    CXmlAnalysis::GetElementText(root, u"nothing", text);
    EXPECT_EQ(text, CString());
    int n = -1;
    CXmlAnalysis::GetElementInt32(root, u"n", n);
    EXPECT_EQ(n, 42);
    // n holds 42 at this point, so the 0 shows that a missing element resets the number.
    CXmlAnalysis::GetElementInt32(root, u"missing", n);
    EXPECT_EQ(n, 0);
    double d = 0;
    CXmlAnalysis::GetElementDouble(root, u"f", d);
    EXPECT_EQ(d, 2.5);

    CString attr = u"keep";
    EXPECT_EQ(CXmlAnalysis::GetElementAttribute(root, u"", u"v", attr), S_OK); // the node itself
    EXPECT_EQ(attr, CString(u"2"));
    EXPECT_EQ(CXmlAnalysis::GetElementAttribute(root, u"server", u"port", attr), S_OK);
    EXPECT_EQ(attr, CString(u"1818"));
    // The marker is set again so that the two misses below can be seen to leave the text alone,
    // unlike GetElementText, which empties it.
    attr = u"keep";
    EXPECT_EQ(CXmlAnalysis::GetElementAttribute(root, u"nowhere", u"port", attr), S_FALSE);
    EXPECT_EQ(CXmlAnalysis::GetElementAttribute(root, u"server", u"none", attr), S_FALSE);
    EXPECT_EQ(attr, CString(u"keep"));
    // Only a limited form of path is accepted. A predicate in brackets is an error (E_FAIL), which
    // callers can tell from an element that is not there (S_FALSE).
    EXPECT_EQ(CXmlAnalysis::GetElementAttribute(root, u"server[@port]", u"port", attr), E_FAIL);
}

TEST(XmlAnalysis, InvalidPathsShowTheErrorAndKeepTheText)
{
    // Prepares the answer to the message box before the bad path raises it, so the test does not
    // wait for a user, and records the text shown.
    qvtest::MessageBoxAnswers boxes({IDOK});
    CXmlAnalysis x;
    x.LoadXml(u"<a><b>1</b></a>");
    CString text = u"before";
    // "//b" is refused as a path, although the document has an element b. The text keeps its
    // value, in contrast to a valid path without a match.
    CXmlAnalysis::GetElementText(x.GetDocumentElement(), u"//b", text);
    EXPECT_EQ(text, CString(u"before"));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Exception occurred");
    // A text that is no XML leaves an empty document; an unreadable file throws.
    x.LoadXml(u"<a>");
    EXPECT_EQ(x.GetDocumentElement(), nullptr);
    // The thrown type is long, so a handler for std::exception would not catch it. LoadXml reports
    // bad text through an empty document instead.
    EXPECT_THROW(x.Load(u"/nonexistent/file.xml"), long);
}

} // namespace
