// Reads the resources of the built executable back, without running it: the
// dialog template byte by byte, its layout resource, the manifest, the version
// block and the icon group with its images.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resource.h"

#ifndef TESSARON_EXE
#error "TESSARON_EXE must name the executable under test"
#endif

namespace {

// Every resource is looked up and expected under this single language.
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// CMake passes the Unix path of the build; Wine maps the root to drive Z:.
std::wstring ExePath() {
    std::string unixPath = TESSARON_EXE;
    std::wstring path;
    // Only an absolute path gets the drive prefix: /a/b becomes Z:\a\b, while a relative path only
    // has its slashes turned.
    if (!unixPath.empty() && unixPath[0] == '/') path = L"Z:";
    // Each byte is widened through unsigned char, so bytes above 127 become code points 128–255
    // rather than negative values.
    for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}

using Bytes = std::vector<BYTE>;

// Cursor over a resource's bytes; every read is bounds-checked so that a short
// or malformed resource fails the test instead of reading past its end.
class Reader {
public:
    // Keeps a reference, so the byte vector must outlive the reader.
    explicit Reader(const Bytes& data) : data_(data) {}

    size_t Offset() const { return pos_; }
    // Cannot underflow, because Take and Seek never leave pos_ beyond data_.size().
    size_t Left() const { return data_.size() - pos_; }
    bool Failed() const { return failed_; }

    WORD Word() { return static_cast<WORD>(Take(2)); }
    DWORD Dword() { return static_cast<DWORD>(Take(4)); }
    // Reinterprets the word as signed, so coordinates such as 0xFFFF read as -1.
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() { return static_cast<BYTE>(Take(1)); }

    // Zero-terminated UTF-16 text.
    std::wstring Text() {
        std::wstring s;
        // Stops at the zero unit or when a read fails; on a missing terminator the text read so
        // far is returned and Failed() becomes true.
        for (WORD c = Word(); c != 0 && !failed_; c = Word()) s += static_cast<wchar_t>(c);
        return s;
    }

    // Text or ordinal field of a template: 0 (none), 0xFFFF then an ordinal,
    // or a text. Ordinals come back as "#n".
    std::wstring TextOrOrdinal() {
        // Left() >= 2 guards Peek, which reads two bytes unchecked. For example, bytes FF FF 66 00
        // give "#102", and a leading 0 word reads as an empty text.
        if (Left() >= 2 && Peek() == 0xFFFF) {
            Word();
            return L"#" + std::to_wstring(Word());
        }
        return Text();
    }

    void Seek(size_t pos) {
        // Seeking past the end marks failure and parks at the end, so pos_ never points outside
        // the data.
        if (pos > data_.size()) failed_ = true;
        pos_ = pos > data_.size() ? data_.size() : pos;
    }

    // Pads by single-byte reads counted from the start of the resource's bytes, so padding that
    // runs past the end sets the failure flag.
    void AlignTo4() {
        while (pos_ % 4 != 0 && !failed_) Byte();
    }

private:
    WORD Peek() const { return static_cast<WORD>(data_[pos_] | data_[pos_ + 1] << 8); }

    // Reads n little-endian bytes. Once failed, every later read returns 0 and stays failed, so a
    // test can make a run of reads and check Failed() once.
    unsigned long long Take(size_t n) {
        if (failed_ || Left() < n) {
            failed_ = true;
            pos_ = data_.size();
            return 0;
        }
        unsigned long long v = 0;
        // Byte i fills bits 8i upward: bytes 34 12 give 0x1234.
        for (size_t i = 0; i < n; ++i) v |= static_cast<unsigned long long>(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const Bytes& data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class ResourcesTest : public ::testing::Test {
protected:
    // Loaded once per suite as a data file and image resource, so none of the executable's code
    // runs. A failed load leaves module_ null, and every test then stops in SetUp.
    static void SetUpTestSuite() {
        module_ = LoadLibraryExW(ExePath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(module_, nullptr) << "cannot load " << TESSARON_EXE << " (error " << GetLastError() << ")";
    }

    // The resource of that type, name and U.S. English language; empty when absent.
    static Bytes Load(LPCWSTR type, LPCWSTR name, WORD lang = kEnglishUs) {
        // Only the exact language matches; a resource present in another language counts as absent
        // here.
        HRSRC info = FindResourceExW(module_, type, name, lang);
        if (!info) return {};
        HGLOBAL handle = LoadResource(module_, info);
        const BYTE* p = handle ? static_cast<const BYTE*>(LockResource(handle)) : nullptr;
        if (!p) return {};
        // Copies the bytes, so the returned vector does not depend on the module staying loaded.
        return Bytes(p, p + SizeofResource(module_, info));
    }

    static std::vector<std::wstring> Names(LPCWSTR type) {
        std::vector<std::wstring> names;
        // The capture-less lambda converts to the callback pointer, and the vector travels through
        // the LONG_PTR parameter.
        EnumResourceNamesW(module_, type, [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
            reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(Key(name));
            return TRUE;
        }, reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

    static std::vector<WORD> Languages(LPCWSTR type, LPCWSTR name) {
        std::vector<WORD> langs;
        EnumResourceLanguagesW(module_, type, name, [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR param) -> BOOL {
            reinterpret_cast<std::vector<WORD>*>(param)->push_back(lang);
            return TRUE;
        }, reinterpret_cast<LONG_PTR>(&langs));
        return langs;
    }

    // Integer resource names and types as "#n", string ones as they are.
    static std::wstring Key(LPCWSTR name) {
        // An integer name carries its number in the pointer value itself; IS_INTRESOURCE tells it
        // apart from a string pointer.
        if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
        return name;
    }

    // Shared by every test: set in SetUpTestSuite and released in TearDownTestSuite.
    static HMODULE module_;
};

HMODULE ResourcesTest::module_ = nullptr;

// ---------------------------------------------------------------------------
// What the executable carries at all.

TEST_F(ResourcesTest, CarriesOnlyTheExpectedResourcesEachInUsEnglish) {
    std::set<std::wstring> types;
    EnumResourceTypesW(module_, [](HMODULE, LPWSTR type, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::set<std::wstring>*>(param)->insert(Key(type));
        return TRUE;
    }, reinterpret_cast<LONG_PTR>(&types));
    // No menu, accelerators, dialog-initialisation data or string table
    // (so no application-title string either).
    const std::set<std::wstring> expected = {L"#3", L"#5", L"#14", L"#16", L"#24", L"AFX_DIALOG_LAYOUT"};
    EXPECT_EQ(types, expected);

    // Each listed type must hold exactly one name, and that name exactly one language.
    const struct { LPCWSTR type; LPCWSTR name; } single[] = {
        {RT_DIALOG, MAKEINTRESOURCEW(IDD_TESSARON_DIALOG)},
        {L"AFX_DIALOG_LAYOUT", MAKEINTRESOURCEW(IDD_TESSARON_DIALOG)},
        {RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME)},
        {RT_VERSION, MAKEINTRESOURCEW(1)},
        {RT_MANIFEST, MAKEINTRESOURCEW(1)},
    };
    for (const auto& r : single) {
        SCOPED_TRACE(Key(r.type) + L" " + Key(r.name));
        EXPECT_EQ(Names(r.type), std::vector<std::wstring>{Key(r.name)});
        EXPECT_EQ(Languages(r.type, r.name), std::vector<WORD>{kEnglishUs});
    }
}

// ---------------------------------------------------------------------------
// Dialog template 102.

struct ExpectedControl {
    // A full DWORD as in an extended item; the labels use kNoId.
    DWORD id;
    // A predefined class given by ordinal, compared as "#n" because the template stores 0xFFFF
    // followed by the ordinal.
    WORD classOrdinal;
    const wchar_t* text;
    short x, y, cx, cy;
    DWORD style, exStyle;
};

constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kComboBox = 0x85;
constexpr DWORD kLabel = 0x50020000, kReadOut = 0x50800880, kSunken = 0x00020200;
// The all-ones id that every label in this template carries.
constexpr DWORD kNoId = 0xFFFFFFFF;

// Rows follow the template's item order, which the test reads sequentially; only the edit boxes
// have a nonzero extended style.
const ExpectedControl kControls[] = {
    {IDC_DISPLAY_COMBO, kComboBox, L"", 180, 18, 114, 30, 0x50210102, 0},
    {kNoId, kStatic, L"Select Display", 18, 18, 90, 12, kLabel, 0},
    {IDC_CURRENT_DPI, kEdit, L"", 180, 40, 114, 12, kReadOut, kSunken},
    {kNoId, kStatic, L"Current DPI", 18, 40, 90, 12, kLabel, 0},
    {IDC_RECOMMENDED_DPI, kEdit, L"", 180, 61, 114, 12, kReadOut, kSunken},
    {kNoId, kStatic, L"Recommended DPI", 18, 61, 90, 12, kLabel, 0},
    {kNoId, kStatic, L"Select DPI to set", 18, 84, 90, 12, kLabel, 0},
    {IDC_DPI_LIST, kListBox, L"", 180, 84, 114, 48, 0x50A10183, 0},
    {IDC_APPLY, kButton, L"Apply", 180, 139, 50, 14, 0x50010000, 0},
    {IDC_LOG, kEdit, L"", 0, 176, 318, 40, 0x50B10084, 0},
    {kNoId, kStatic, L"Log:", 0, 164, 90, 12, kLabel, 0},
    {IDC_REFRESH, kButton, L"Refresh", 240, 139, 50, 14, 0x50010300, 0},
};

TEST_F(ResourcesTest, DialogTemplateHeaderIsTheExtendedLayoutWithCaptionAndFont) {
    Bytes data = Load(RT_DIALOG, MAKEINTRESOURCEW(IDD_TESSARON_DIALOG));
    ASSERT_FALSE(data.empty());
    Reader r(data);
    EXPECT_EQ(r.Word(), 1);       // version
    EXPECT_EQ(r.Word(), 0xFFFF);  // extended-template signature
    EXPECT_EQ(r.Dword(), 0u);     // help id
    // In the extended header the extended style precedes the style; both are compared as raw
    // words.
    EXPECT_EQ(r.Dword(), 0x00040000u);
    EXPECT_EQ(r.Dword(), 0x90CB00C8u);
    // The item count must equal the number of table rows.
    EXPECT_EQ(r.Word(), std::size(kControls));
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 320);
    EXPECT_EQ(r.Short(), 220);
    // Each field is a single 0 word, which TextOrOrdinal returns as an empty string.
    EXPECT_EQ(r.TextOrOrdinal(), L"");  // no menu
    EXPECT_EQ(r.TextOrOrdinal(), L"");  // the system's dialog class
    EXPECT_EQ(r.Text(), L"Tessaron");
    // Font size, weight, italic flag and charset come before the face name.
    EXPECT_EQ(r.Word(), 8);  // points
    EXPECT_EQ(r.Word(), 0);  // weight
    EXPECT_EQ(r.Byte(), 0);  // not italic
    EXPECT_EQ(r.Byte(), DEFAULT_CHARSET);
    EXPECT_EQ(r.Text(), L"MS Shell Dlg");
    // Checked once at the end: a short resource makes every later read 0 and sets the flag.
    EXPECT_FALSE(r.Failed());
}

TEST_F(ResourcesTest, DialogTemplateControlsMatchTheTableInOrder) {
    Bytes data = Load(RT_DIALOG, MAKEINTRESOURCEW(IDD_TESSARON_DIALOG));
    ASSERT_FALSE(data.empty());
    Reader r(data);
    // Skip the header (checked above) up to the first item.
    r.Word(), r.Word(), r.Dword(), r.Dword(), r.Dword();
    // Kept so the table size is checked once the header has been skipped.
    WORD count = r.Word();
    r.Short(), r.Short(), r.Short(), r.Short();
    r.TextOrOrdinal(), r.TextOrOrdinal(), r.Text();
    r.Word(), r.Word(), r.Byte(), r.Byte(), r.Text();
    ASSERT_EQ(count, std::size(kControls));

    for (size_t i = 0; i < std::size(kControls); ++i) {
        const ExpectedControl& e = kControls[i];
        SCOPED_TRACE("control #" + std::to_string(i + 1));
        // Each item starts on a four-byte boundary counted from the start of the resource.
        r.AlignTo4();
        EXPECT_EQ(r.Dword(), 0u);  // help id
        EXPECT_EQ(r.Dword(), e.exStyle);
        EXPECT_EQ(r.Dword(), e.style);
        EXPECT_EQ(r.Short(), e.x);
        EXPECT_EQ(r.Short(), e.y);
        EXPECT_EQ(r.Short(), e.cx);
        EXPECT_EQ(r.Short(), e.cy);
        EXPECT_EQ(r.Dword(), e.id);
        EXPECT_EQ(r.TextOrOrdinal(), L"#" + std::to_wstring(e.classOrdinal));
        // An empty expected text matches the single 0 word; a label's text is read up to its
        // terminator.
        EXPECT_EQ(r.TextOrOrdinal(), e.text);
        // The creation-data size word; a nonzero value would put extra bytes ahead of the next
        // item.
        EXPECT_EQ(r.Word(), 0);  // no creation data
        // Stops here because after a failed read every later item would only compare zeros.
        ASSERT_FALSE(r.Failed());
    }
    // Nothing follows the last control but alignment padding.
    EXPECT_LT(r.Left(), 4u);
}

TEST_F(ResourcesTest, DialogLayoutIsOneZeroVersionWord) {
    Bytes data = Load(L"AFX_DIALOG_LAYOUT", MAKEINTRESOURCEW(IDD_TESSARON_DIALOG));
    // Exactly two zero bytes and nothing else.
    EXPECT_EQ(data, (Bytes{0, 0}));
}

// ---------------------------------------------------------------------------
// Manifest.

// One XML event: an element opening (with its attributes in order), an element
// closing, or a run of non-blank text.
struct XmlEvent {
    // Open also covers the declaration, whose name gets a leading '?'; a Chars event keeps its
    // text in name.
    enum Kind { Open, Close, Chars } kind;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;

    // Attribute order is part of equality, so a reordered attribute counts as a difference.
    bool operator==(const XmlEvent& o) const {
        return kind == o.kind && name == o.name && attributes == o.attributes;
    }
};

std::ostream& operator<<(std::ostream& os, const XmlEvent& e) {
    os << (e.kind == XmlEvent::Open ? "<" : e.kind == XmlEvent::Close ? "</" : "text ") << e.name;
    for (const auto& [k, v] : e.attributes) os << " " << k << "=\"" << v << "\"";
    return os;
}

// Enough of XML for a manifest: declaration, elements, attributes, text. An
// empty-element tag gives an opening and a closing event. Returns false on
// anything it does not understand.
bool ParseXml(const std::string& s, std::vector<XmlEvent>& events) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t i = 0;
    while (i < s.size()) {
        // Text between tags is trimmed of spaces, tabs and line breaks, and a blank run makes no
        // event, so indentation between elements is ignored. For example, "\r\n  true  " becomes a
        // Chars event "true".
        if (s[i] != '<') {
            size_t end = s.find('<', i);
            if (end == std::string::npos) end = s.size();
            std::string text = s.substr(i, end - i);
            size_t a = 0, b = text.size();
            while (a < b && isSpace(text[a])) ++a;
            while (b > a && isSpace(text[b - 1])) --b;
            if (a < b) events.push_back({XmlEvent::Chars, text.substr(a, b - a), {}});
            i = end;
            continue;
        }
        // '<?' opens the declaration and '</' a closing tag; either two-character prefix is
        // skipped before the name.
        bool declaration = s.compare(i, 2, "<?") == 0;
        bool closing = s.compare(i, 2, "</") == 0;
        i += declaration || closing ? 2 : 1;
        size_t nameEnd = i;
        while (nameEnd < s.size() && !isSpace(s[nameEnd]) && s[nameEnd] != '>' && s[nameEnd] != '/' &&
               s[nameEnd] != '?')
            ++nameEnd;
        XmlEvent e{closing ? XmlEvent::Close : XmlEvent::Open, s.substr(i, nameEnd - i), {}};
        if (declaration) e.name = "?" + e.name;
        i = nameEnd;
        for (;;) {
            while (i < s.size() && isSpace(s[i])) ++i;
            // A tag that runs off the end of the text is rejected.
            if (i >= s.size()) return false;
            if (s[i] == '>') {
                ++i;
                events.push_back(e);
                break;
            }
            // '/>' gives an Open and a matching Close. The declaration's '?>' gives only the Open,
            // so it never needs a closing event.
            if (s.compare(i, 2, "/>") == 0 || (declaration && s.compare(i, 2, "?>") == 0)) {
                i += 2;
                events.push_back(e);
                if (!declaration) events.push_back({XmlEvent::Close, e.name, {}});
                break;
            }
            // A closing tag may hold nothing but its name.
            if (closing) return false;
            size_t eq = s.find('=', i);
            // Only name="value" with double quotes is accepted. The name is the text up to the
            // next '=', and the value runs to the next '"'.
            if (eq == std::string::npos || eq + 1 >= s.size() || s[eq + 1] != '"') return false;
            size_t close = s.find('"', eq + 2);
            if (close == std::string::npos) return false;
            e.attributes.emplace_back(s.substr(i, eq - i), s.substr(eq + 2, close - eq - 2));
            i = close + 1;
        }
    }
    return true;
}

TEST_F(ResourcesTest, ManifestIsUtf8WithBomAndDeclaresExactlyWhatTheProgramNeeds) {
    Bytes data = Load(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_GE(data.size(), 3u);
    // These three bytes are the UTF-8 byte-order mark.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), (Bytes{0xEF, 0xBB, 0xBF}));
    // Nothing may come before the declaration but the byte-order mark.
    std::string text(data.begin() + 3, data.end());
    // rfind starting at position 0 only tests for a prefix; 0 means the text begins with "<?xml ".
    EXPECT_EQ(text.rfind("<?xml ", 0), 0u);

    std::vector<XmlEvent> events;
    // On a parse failure the whole manifest text is printed to show where parsing stopped.
    ASSERT_TRUE(ParseXml(text, events)) << text;
    using E = XmlEvent;
    // Events must match in full and in order: the common-controls dependency, the asInvoker level
    // and the dpiAware setting, and nothing more.
    const std::vector<XmlEvent> expected = {
        {E::Open, "?xml", {{"version", "1.0"}, {"encoding", "UTF-8"}, {"standalone", "yes"}}},
        {E::Open, "assembly", {{"xmlns", "urn:schemas-microsoft-com:asm.v1"}, {"manifestVersion", "1.0"}}},
        {E::Open, "dependency", {}},
        {E::Open, "dependentAssembly", {}},
        {E::Open, "assemblyIdentity",
         {{"type", "win32"},
          {"name", "Microsoft.Windows.Common-Controls"},
          {"version", "6.0.0.0"},
          {"processorArchitecture", "amd64"},
          {"publicKeyToken", "6595b64144ccf1df"},
          {"language", "*"}}},
        {E::Close, "assemblyIdentity", {}},
        {E::Close, "dependentAssembly", {}},
        {E::Close, "dependency", {}},
        {E::Open, "trustInfo", {{"xmlns", "urn:schemas-microsoft-com:asm.v3"}}},
        {E::Open, "security", {}},
        {E::Open, "requestedPrivileges", {}},
        {E::Open, "requestedExecutionLevel", {{"level", "asInvoker"}, {"uiAccess", "false"}}},
        {E::Close, "requestedExecutionLevel", {}},
        {E::Close, "requestedPrivileges", {}},
        {E::Close, "security", {}},
        {E::Close, "trustInfo", {}},
        {E::Open, "application", {{"xmlns", "urn:schemas-microsoft-com:asm.v3"}}},
        {E::Open, "windowsSettings", {}},
        {E::Open, "dpiAware", {{"xmlns", "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}}},
        {E::Chars, "true", {}},
        {E::Close, "dpiAware", {}},
        {E::Close, "windowsSettings", {}},
        {E::Close, "application", {}},
        {E::Close, "assembly", {}},
    };
    EXPECT_EQ(events, expected);
}

// ---------------------------------------------------------------------------
// Version block.

// One node of the version block: key, value type, value bytes and children.
struct VersionNode {
    std::wstring key;
    // 1 for a text value, 0 for binary, as the type word of each node says.
    WORD type = 0;
    Bytes value;
    std::vector<VersionNode> children;
};

// Reads the node that starts at an aligned offset; its length bounds its children.
bool ReadVersionNode(const Bytes& data, size_t start, VersionNode& node) {
    // Six bytes are needed for the length, value-length and type words.
    if (start + 6 > data.size()) return false;
    Reader r(data);
    r.Seek(start);
    WORD length = r.Word();
    WORD valueLength = r.Word();
    node.type = r.Word();
    // The length covers the whole node, children included, so end bounds the child loop.
    size_t end = start + length;
    // Rejecting lengths under 6 also keeps the child loop below from advancing by zero and never
    // ending.
    if (length < 6 || end > data.size()) return false;
    node.key = r.Text();
    r.AlignTo4();
    // Text values count their length in characters, binary ones in bytes.
    size_t valueBytes = node.type == 1 ? valueLength * 2u : valueLength;
    if (r.Failed() || r.Offset() + valueBytes > end) return false;
    node.value.assign(data.begin() + r.Offset(), data.begin() + r.Offset() + valueBytes);
    size_t pos = r.Offset() + valueBytes;
    for (;;) {
        // Rounds up to a multiple of 4: 0x5A becomes 0x5C.
        pos = (pos + 3) & ~size_t{3};
        if (pos >= end) break;
        VersionNode child;
        if (!ReadVersionNode(data, pos, child)) return false;
        // The child's own length word, read again because the recursion returns only the node,
        // decides where the next sibling starts.
        WORD childLength = static_cast<WORD>(data[pos] | data[pos + 1] << 8);
        node.children.push_back(std::move(child));
        pos += childLength;
    }
    return !r.Failed();
}

std::wstring TextValue(const VersionNode& n) {
    // Decodes little-endian UTF-16 up to the first zero unit or the end of the bytes; an odd
    // trailing byte is ignored.
    std::wstring s;
    for (size_t i = 0; i + 1 < n.value.size(); i += 2) {
        wchar_t c = static_cast<wchar_t>(n.value[i] | n.value[i + 1] << 8);
        if (c == 0) break;
        s += c;
    }
    return s;
}

// A placeholder is a to-do marker with a bracketed field name.
bool IsPlaceholder(const std::wstring& s) {
    size_t open = s.find(L'<');
    // The search for '>' starts at the '<', so a '>' before it does not count.
    size_t close = s.find(L'>', open == std::wstring::npos ? 0 : open);
    return s.rfind(L"TODO: ", 0) == 0 && open != std::wstring::npos && close != std::wstring::npos &&
           close > open + 1;
}

// The second version test requires exactly these keys in this order; the first only queries each
// one.
const struct {
    const wchar_t* key;
    const wchar_t* value;  // null: a placeholder
} kVersionStrings[] = {
    {L"CompanyName", nullptr},
    {L"FileDescription", L"Tessaron"},
    {L"FileVersion", L"1.0.0.1"},
    {L"InternalName", L"Tessaron.exe"},
    {L"LegalCopyright", nullptr},
    {L"OriginalFilename", L"Tessaron.exe"},
    {L"ProductName", nullptr},
    {L"ProductVersion", L"1.0.0.1"},
};

// Goes through the system's version API rather than the raw bytes, so it checks what other readers
// of the file see.
TEST_F(ResourcesTest, VersionFixedPartAndTranslationThroughTheVersionApi) {
    std::wstring path = ExePath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    Bytes block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query "\\" returns the fixed part, whose length must be exactly the structure's
    // size.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_DEBUG));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    // A single pair of WORDs: one language and code page.
    ASSERT_EQ(length, 4u);
    // Language 0x0409 with code page 1200 (0x04B0) is why the string table is keyed 040904B0.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    for (const auto& s : kVersionStrings) {
        SCOPED_TRACE(s.key);
        wchar_t* value = nullptr;
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.key;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        if (s.value) {
            EXPECT_STREQ(value, s.value);
        } else {
            EXPECT_TRUE(IsPlaceholder(value)) << value;
        }
    }
}

TEST_F(ResourcesTest, VersionBlockHoldsOneStringTableWithTheKeysInOrder) {
    Bytes data = Load(RT_VERSION, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(data.empty());
    VersionNode root;
    // Parses from offset 0 itself, checking the tree's shape and key order, which the API queries
    // do not show.
    ASSERT_TRUE(ReadVersionNode(data, 0, root));
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    EXPECT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    // Exactly two children, StringFileInfo then VarFileInfo, in that order.
    ASSERT_EQ(root.children.size(), 2u);

    const VersionNode& strings = root.children[0];
    EXPECT_EQ(strings.key, L"StringFileInfo");
    ASSERT_EQ(strings.children.size(), 1u);
    const VersionNode& table = strings.children[0];
    EXPECT_EQ(table.key, L"040904B0");
    ASSERT_EQ(table.children.size(), std::size(kVersionStrings));
    for (size_t i = 0; i < std::size(kVersionStrings); ++i) {
        const auto& e = kVersionStrings[i];
        const VersionNode& n = table.children[i];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(n.key, e.key);
        EXPECT_EQ(n.type, 1);  // text
        if (e.value) {
            EXPECT_EQ(TextValue(n), e.value);
        } else {
            EXPECT_TRUE(IsPlaceholder(TextValue(n))) << TextValue(n);
        }
    }

    const VersionNode& vars = root.children[1];
    EXPECT_EQ(vars.key, L"VarFileInfo");
    ASSERT_EQ(vars.children.size(), 1u);
    EXPECT_EQ(vars.children[0].key, L"Translation");
    EXPECT_EQ(vars.children[0].type, 0);  // binary
    // The translation as raw little-endian bytes: 0x0409 then 0x04B0.
    EXPECT_EQ(vars.children[0].value, (Bytes{0x09, 0x04, 0xB0, 0x04}));
}

TEST(VersionPlaceholder, IsAToDoMarkerWithABracketedFieldName) {
    const struct { const wchar_t* text; bool placeholder; } cases[] = {
        {L"TODO: <Company name>", true},
        {L"TODO: (c) <Company name>.  All rights reserved.", true},
        {L"TODO: Company name", false},
        {L"<Company name>", false},
        {L"TODO: <>", false},
        {L"Tessaron", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlaceholder(c.text), c.placeholder) << c.text;
}

// ---------------------------------------------------------------------------
// Icon group 128 and its images.

const struct { int pixels; WORD bits; } kIconImages[] = {
    {48, 4}, {32, 4}, {24, 4}, {16, 4},
    {48, 8}, {32, 8}, {24, 8}, {16, 8},
    {256, 32},
    {48, 32}, {32, 32}, {24, 32}, {16, 32},
};
// Index 8, the 256-pixel 32-bit entry, is the only one expected as PNG; every other image must be
// a bitmap.
constexpr size_t kPngImage = 8;  // the ninth

#pragma pack(push, 2)
// Packed to two bytes so the 14-byte stored entry can be copied straight in; natural alignment
// would pad it to 16.
struct GroupIconEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    // In a group-icon resource this is the RT_ICON name of the image.
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);

// Reads the count from bytes 4–5, then up to that many entries after the 6-byte header, stopping
// early rather than reading past a short resource.
std::vector<GroupIconEntry> GroupEntries(const Bytes& group) {
    std::vector<GroupIconEntry> entries;
    if (group.size() < 6) return entries;
    WORD count = static_cast<WORD>(group[4] | group[5] << 8);
    for (size_t i = 0; i < count && 6 + (i + 1) * sizeof(GroupIconEntry) <= group.size(); ++i) {
        GroupIconEntry e;
        std::memcpy(&e, group.data() + 6 + i * sizeof(GroupIconEntry), sizeof e);
        entries.push_back(e);
    }
    return entries;
}

// PNG stores integers big-endian: 00 00 01 00 reads as 256.
DWORD BigEndian32(const BYTE* p) { return DWORD{p[0]} << 24 | DWORD{p[1]} << 16 | DWORD{p[2]} << 8 | p[3]; }

TEST_F(ResourcesTest, IconGroupListsThirteenImagesInOrder) {
    Bytes group = Load(RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(group[0] | group[1] << 8, 0);  // reserved
    EXPECT_EQ(group[2] | group[3] << 8, 1);  // icons, not cursors
    // Header plus thirteen 14-byte entries: 6 + 13 * 14 = 188 bytes.
    EXPECT_EQ(group.size(), 6 + std::size(kIconImages) * sizeof(GroupIconEntry));
    std::vector<GroupIconEntry> entries = GroupEntries(group);
    ASSERT_EQ(entries.size(), std::size(kIconImages));

    std::set<WORD> ids;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const auto& want = kIconImages[i];
        SCOPED_TRACE("image #" + std::to_string(i + 1));
        EXPECT_EQ(e.width, want.pixels % 256);  // 0 stands for 256
        EXPECT_EQ(e.height, want.pixels % 256);
        // 4-bit images give a colour count of 16; deeper images give 0.
        EXPECT_EQ(e.colourCount, want.bits == 4 ? 16 : 0);
        EXPECT_EQ(e.planes, 1);
        EXPECT_EQ(e.bitCount, want.bits);
        // Ids must be distinct, so no two entries share one image.
        EXPECT_TRUE(ids.insert(e.id).second) << "image id " << e.id << " used twice";
        Bytes image = Load(RT_ICON, MAKEINTRESOURCEW(e.id));
        // The size declared in the group must equal the size of the loaded image resource.
        EXPECT_EQ(image.size(), e.bytesInRes);
    }
}

TEST_F(ResourcesTest, IconImagesAreThePngAndBitmapsWithTheirMasks) {
    std::vector<GroupIconEntry> entries = GroupEntries(Load(RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME)));
    ASSERT_EQ(entries.size(), std::size(kIconImages));
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& want = kIconImages[i];
        SCOPED_TRACE("image #" + std::to_string(i + 1));
        Bytes image = Load(RT_ICON, MAKEINTRESOURCEW(entries[i].id));
        const BYTE pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The first eight bytes decide between PNG and bitmap.
        bool isPng = image.size() >= 8 && std::memcmp(image.data(), pngSignature, 8) == 0;
        EXPECT_EQ(isPng, i == kPngImage);
        if (isPng) {
            // IHDR first: size, 8 bits per channel, colour type 6 (RGBA).
            ASSERT_GE(image.size(), 8u + 8 + 13);
            // After the 8-byte signature and 4-byte chunk length the type sits at 12, then width
            // at 16, height at 20, bit depth at 24 and colour type at 25.
            EXPECT_EQ(std::memcmp(image.data() + 12, "IHDR", 4), 0);
            EXPECT_EQ(BigEndian32(&image[16]), static_cast<DWORD>(want.pixels));
            EXPECT_EQ(BigEndian32(&image[20]), static_cast<DWORD>(want.pixels));
            EXPECT_EQ(image[24], 8);
            EXPECT_EQ(image[25], 6);
            continue;
        }
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER h;
        std::memcpy(&h, image.data(), sizeof h);
        EXPECT_EQ(h.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(h.biWidth, want.pixels);
        EXPECT_EQ(h.biHeight, 2 * want.pixels);  // colour bitmap and mask
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, want.bits);
        EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
        // Header, full palette, colour rows, then one-bit mask rows, each row
        // padded to four bytes.
        size_t palette = want.bits <= 8 ? (size_t{1} << want.bits) * 4 : 0;
        // Bits per row are rounded up to 32. A 24-pixel 4-bit row is 96 bits, 12 bytes; a 24-pixel
        // mask row is 24 bits, rounded to 4 bytes.
        size_t colourRow = ((want.pixels * want.bits + 31) / 32) * 4;
        size_t maskRow = ((want.pixels + 31) / 32) * 4;
        // A biClrUsed of 0 means the full palette; a nonzero count must still equal it.
        EXPECT_EQ(h.biClrUsed == 0 ? palette : h.biClrUsed * 4, palette);
        // For example, 16 pixels at 8 bits: 40 + 1024 + (16 + 4) * 16 = 1384 bytes.
        EXPECT_EQ(image.size(), sizeof h + palette + (colourRow + maskRow) * want.pixels);
    }
}

TEST_F(ResourcesTest, SystemPicksAndDecodesEachIconSize) {
    Bytes group = Load(RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_FALSE(group.empty());
    // The true-colour image of each size is the one the system chooses and can build.
    for (int pixels : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE("size " + std::to_string(pixels));
        // Returns the chosen image's resource id, or 0 when no entry fits.
        int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, pixels, pixels, LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0);
        Bytes image = Load(RT_ICON, MAKEINTRESOURCEW(id));
        ASSERT_FALSE(image.empty());
        HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                              pixels, pixels, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        // The colour bitmap's width is compared when there is one; otherwise the mask's is.
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, pixels);
        // GetIconInfo hands back bitmaps the caller owns, so both are deleted along with the icon.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

}  // namespace
