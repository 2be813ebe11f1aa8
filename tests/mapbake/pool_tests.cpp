// The property pool: refs, strings and the runs of refs that lists hold.
#include <gtest/gtest.h>

#include "mapmodel.h"
#include "tmxelement.h"
#include "testsupport.h"
#include "xmlfixture.h"

namespace {

// The string is built from the iterator pair, so the NULs inside the pool are kept and the tests
// can compare the whole pool byte for byte.
std::string poolText(const ConverterState& state)
{
    return std::string(state.poolBytes.begin(), state.poolBytes.end());
}

// Both offsets must have all bits set; a ref with only one of them so is not a terminator.
bool isTerminator(const PropertyRef& ref)
{
    return ref.keyOffset == 0xFFFFFFFF && ref.valueOffset == 0xFFFFFFFF;
}

}  // namespace

// The checks build on one state: addRef returns the index of the ref it appended, and every offset
// depends on the strings stored by the calls before it.
TEST(MapbakePropertyPool, AddRefStoresStringsBackToBack)
{
    ConverterState state;
    initConverterState(state, "in.tmx");
    EXPECT_EQ(addRef(state, "a", "bc"), 0);
    EXPECT_EQ(state.refs[0].keyOffset, 0u);
    // "a" and its NUL take bytes 0 and 1, so the value starts at 2; "bc" and its NUL fill 2 to 4,
    // which makes the pool 5 bytes long.
    EXPECT_EQ(state.refs[0].valueOffset, 2u);
    // The explicit length is needed: without it the expected string would end at the first NUL and
    // hold only "a".
    EXPECT_EQ(poolText(state), std::string("a\0bc\0", 5));

    // Missing key or value: a terminator pair, pool untouched.
    EXPECT_EQ(addRef(state, nullptr, "x"), 1);
    // A terminator pair takes a ref index though it adds no bytes, so the next call returns 3
    // while the pool still ends at 5.
    EXPECT_EQ(addRef(state, "x", nullptr), 2);
    EXPECT_TRUE(isTerminator(state.refs[1]));
    EXPECT_TRUE(isTerminator(state.refs[2]));
    EXPECT_EQ(state.poolBytes.size(), 5u);

    // Empty strings still take their NULs; duplicates are stored twice.
    EXPECT_EQ(addRef(state, "", ""), 3);
    EXPECT_EQ(state.refs[3].keyOffset, 5u);
    EXPECT_EQ(state.refs[3].valueOffset, 6u);
    addRef(state, "a", "bc");
    // The empty pair moved the end of the pool from 5 to 7. The repeated "a", "bc" is stored there
    // in another 5 bytes, giving 12 in all.
    EXPECT_EQ(state.refs[4].keyOffset, 7u);
    EXPECT_EQ(poolText(state), std::string("a\0bc\0\0\0a\0bc\0", 12));
}

TEST(MapbakePropertyPool, ReadPropertiesTakesOnlyPropertyElements)
{
    XmlTree tree = loadXml("<properties>\n"
                           " <property name=\"a\" value=\"1\"/>\n"
                           " <Property name=\"b\" value=\"2\"/>\n"
                           " <property name=\"c\"><property name=\"inner\" value=\"x\"/></property>\n"
                           " <property name=\"amp\" value=\"&lt;&amp;&gt;\"/>\n"
                           "</properties>");
    ASSERT_TRUE(tree);
    ConverterState state;
    initConverterState(state, "in.tmx");
    PropertyList list;
    readProperties(state, tree.get(), list);
    // "Property" is skipped because the name match is case-sensitive, and "inner" because it sits
    // inside another property, not directly under the list. The state is fresh, so the three
    // entries left are refs 0, 1 and 2.
    ASSERT_EQ(list.indices, (std::vector<int32_t>{0, 1, 2}));
    // Reading from an offset stops at the string's own NUL, so each check sees one string and not
    // the rest of the pool.
    EXPECT_EQ(std::string(&state.poolBytes[state.refs[0].keyOffset]), "a");
    EXPECT_EQ(std::string(&state.poolBytes[state.refs[0].valueOffset]), "1");
    // "c" has no value attribute and no text: the empty value.
    EXPECT_EQ(std::string(&state.poolBytes[state.refs[1].keyOffset]), "c");
    EXPECT_EQ(std::string(&state.poolBytes[state.refs[1].valueOffset]), "");
    EXPECT_EQ(std::string(&state.poolBytes[state.refs[2].valueOffset]), "<&>");

    // A list element holding only white space adds no index at all, not even one for a terminator.
    PropertyList empty;
    XmlTree none = loadXml("<properties> </properties>");
    readProperties(state, none.get(), empty);
    EXPECT_TRUE(empty.indices.empty());
}

TEST(MapbakePropertyPool, ValueWithoutAttributeIsTheContentAsWritten)
{
    // The editor writes a value with line breaks as the element's content.
    XmlTree tree = loadXml(
        "<?xml version=\"1.0\"?>\n<map><properties>\n"
        " <property name=\"before\" value=\"1\"/>\n"
        " <property name=\"story\">Once upon a time,\n  two  spaces &amp; a tab\there.\n</property>\n"
        " <property name=\"after\" value=\"2\"/>\n"
        " <property name=\"blank\">  </property>\n"
        " <property name=\"cdata\"><![CDATA[a<b]]> and c</property>\n"
        " <property name=\"both\" value=\"attribute\">content</property>\n"
        " <property value=\"no name\">x</property>\n"
        " <property name=\"class\" type=\"class\">\n  <properties><property name=\"hp\" value=\"3\"/></properties>\n </property>\n"
        " <property name=\"commented\">a<!-- note -->b</property>\n"
        "</properties><layer name=\"kept\">a  b\n c</layer></map>");
    ASSERT_TRUE(tree);
    ConverterState state;
    initConverterState(state, "in.tmx");
    PropertyList list;
    readProperties(state, findElement(tree.get(), "properties"), list);
    // Nine property elements stand directly in the list, and the member "hp" of the class-typed
    // one adds the tenth entry.
    ASSERT_EQ(list.indices.size(), 10u);
    const std::pair<const char*, const char*> expected[] = {
        {"before", "1"},        {"story", "Once upon a time,\n  two  spaces & a tab\there.\n"},
        {"after", "2"},         {"blank", "  "},
        {"cdata", "a<b and c"}, {"both", "attribute"},
    };
    for (size_t i = 0; i < 6; ++i) {
        const PropertyRef& ref = state.refs[static_cast<size_t>(list.indices[i])];
        EXPECT_EQ(std::string(&state.poolBytes[ref.keyOffset]), expected[i].first);
        EXPECT_EQ(std::string(&state.poolBytes[ref.valueOffset]), expected[i].second);
    }
    // The nameless property still takes its place in the list, so the entries after it start at
    // position 7.
    EXPECT_TRUE(isTerminator(state.refs[6]));  // a property without a name
    // A class-typed property holds properties of its own, not text: its
    // entry is empty and its member follows. A comment is not part of the
    // text.
    const std::pair<const char*, const char*> more[] = {
        {"class", ""}, {"class.hp", "3"}, {"commented", "ab"}};
    for (size_t i = 0; i < 3; ++i) {
        const PropertyRef& ref = state.refs[static_cast<size_t>(list.indices[7 + i])];
        EXPECT_EQ(std::string(&state.poolBytes[ref.keyOffset]), more[i].first);
        EXPECT_EQ(std::string(&state.poolBytes[ref.valueOffset]), more[i].second);
    }

    // Text outside property elements is still split into words as before.
    mxml_node_t* layer = findElement(tree.get(), "layer");
    int words = 0;
    // The comparison counts as 1 for a text node and 0 for others; "a  b\n c" gives the three
    // nodes a, b and c.
    for (mxml_node_t* node = mxmlGetFirstChild(layer); node; node = mxmlGetNextSibling(node))
        words += mxmlGetType(node) == MXML_TEXT;
    EXPECT_EQ(words, 3);
}

// Outside property elements the documents load exactly as without a type
// callback: the same nodes, types, text and white space flags.
TEST(MapbakePropertyPool, OnlyPropertyContentLoadsDifferently)
{
    const std::string documents[] = {
        readText(sourcePath("examples/mapbake/village.tmx")),
        readText(sourcePath("examples/mapbake/harbor.tmx")),
        readText(sourcePath("examples/mapbake/tilesets/terrain.tsx")),
        readText(sourcePath("tests/mapbake/fixtures/external/maps/level-inline.tmx")),
        "<map a=\"1\">  two  words\n<![CDATA[x y]]><!-- c -->\t<layer>1,2,\n3</layer></map>",
    };
    for (const std::string& text : documents) {
        XmlTree loaded = loadXml(text);
        DocumentHandle plain(mxmlLoadString(nullptr, text.c_str(), MXML_NO_CALLBACK));
        ASSERT_TRUE(loaded && plain);
        // Each stack entry is a pair of first siblings, one from each tree. The inner loop walks
        // both sibling chains in step and pushes the children for later, so no recursion is
        // needed.
        std::vector<std::pair<mxml_node_t*, mxml_node_t*>> stack = {{loaded.get(), plain.get()}};
        size_t compared = 0;
        while (!stack.empty()) {
            auto [a, b] = stack.back();
            stack.pop_back();
            // The loop runs while either chain has a node, so a chain that ends early reaches the
            // assertion below; stopping at the first end would hide the extra nodes.
            for (; a || b; a = mxmlGetNextSibling(a), b = mxmlGetNextSibling(b), ++compared) {
                ASSERT_TRUE(a && b) << "node counts differ";
                ASSERT_EQ(mxmlGetType(a), mxmlGetType(b));
                const char* nameA = mxmlGetElement(a);
                const char* nameB = mxmlGetElement(b);
                // Nodes that are not elements have a null name, from which a std::string must not
                // be built, so "-" takes its place.
                ASSERT_EQ(std::string(nameA ? nameA : "-"), std::string(nameB ? nameB : "-"));
                if (mxmlGetType(a) == MXML_TEXT) {
                    int spaceA = 0;
                    int spaceB = 0;
                    EXPECT_STREQ(mxmlGetText(a, &spaceA), mxmlGetText(b, &spaceB));
                    EXPECT_EQ(spaceA, spaceB);
                }
                // A property element is itself compared, but its children are not visited, since
                // that is where the two loads may differ.
                if (nameA && std::string(nameA) != "property" && mxmlGetFirstChild(a))
                    stack.push_back({mxmlGetFirstChild(a), mxmlGetFirstChild(b)});
            }
        }
        // Guards against a document that loads as next to nothing, for which the comparison would
        // pass without showing much.
        EXPECT_GT(compared, 5u);
    }
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit
// ("12.7" gives 12), no digits give 0, and values out of range are held at the int32_t limits.
TEST(MapbakePropertyPool, NumberAttributesReadAsAtoiDoes)
{
    XmlTree tree = loadXml("<e a=\"32px\" b=\"12.7\" c=\"  -5\" d=\"px\" f=\"+7\" "
                           "g=\"99999999999\" h=\"-99999999999\"/>");
    const std::pair<const char*, int32_t> cases[] = {{"a", 32}, {"b", 12},        {"c", -5},       {"d", 0},
                                                     {"f", 7},  {"g", INT32_MAX}, {"h", INT32_MIN}};
    for (const auto& [name, expected] : cases) {
        // No case expects -1, so a call that reports success without storing a value fails, even
        // where 0 is expected.
        int32_t value = -1;
        ASSERT_TRUE(numberAttribute(tree.get(), name, value)) << name;
        EXPECT_EQ(value, expected) << name;
    }
    int32_t value = 0;
    // The return value tells a missing attribute from one without digits: "px" above is found and
    // reads as 0.
    EXPECT_FALSE(numberAttribute(tree.get(), "missing", value));
}
