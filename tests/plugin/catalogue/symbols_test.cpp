// ImagCompo, DonneCompo and SupImage: which of the bitmaps "MOS1" to "MOS8"
// a model gets, compared pixel for pixel with the resources of Tarvex.dll,
// the checks before the choice, and the bitmap given back.
#include "placed_fixture.h"

#include "win_handles.h"

#include <optional>
#include <set>

using namespace placed_test;

namespace {

// Neither null nor a handle the tests expect, so a variable still holding it shows that the export
// wrote nothing, as opposed to writing 0.
const HBITMAP kUnwritten = reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(0x5A5A5A5A));

// The pixels of a bitmap as 32-bit colours, rows top-down.
std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap) {
    BITMAP shape{};
    // GetObjectW returns 0 for a handle that is not a live object, kUnwritten included. The empty
    // result then matches no resource in resourcesLike.
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof shape, &shape) == 0) {
        return {};
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shape.bmWidth;
    // A negative height asks GetDIBits for rows from the top down.
    info.bmiHeader.biHeight = -shape.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel, rows need no padding, so width times height values hold the whole image.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(shape.bmWidth) * shape.bmHeight);
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    int rows = GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(shape.bmHeight), pixels.data(),
                         &info, DIB_RGB_COLORS);
    // GetDIBits returns the number of rows copied; a partial copy would compare wrongly, so it
    // counts as unreadable.
    if (rows != shape.bmHeight) {
        return {};
    }
    for (auto& p : pixels) {
        // The high byte of a 32-bit BI_RGB pixel carries no colour and may hold anything, so it
        // must not take part in the comparison.
        p &= 0xFFFFFF;
    }
    return pixels;
}

class Symbols : public PlacedPlugin {
  protected:
    // The names of the resources MOS1..MOS8 whose pixels equal the bitmap's.
    std::set<std::wstring> resourcesLike(HBITMAP bitmap) const {
        // Collects every match instead of stopping at the first. A test that expects a set of one
        // name thus also checks that no other symbol has the same pixels.
        std::set<std::wstring> names;
        std::vector<std::uint32_t> pixels = pixelsOf(bitmap);
        for (int k = 1; k <= 8; ++k) {
            std::wstring name = L"MOS" + std::to_wstring(k);
            UniqueBitmap resource(static_cast<HBITMAP>(
                LoadImageW(plugin.module(), name.c_str(), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
            // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A
            // resource that fails to load has no pixels and is not matched below.
            EXPECT_TRUE(resource) << "resource " << testing::PrintToString(name);
            // Without the check for empty, an unreadable bitmap would equal a resource that failed
            // to load, since both give no pixels.
            if (!pixels.empty() && pixelsOf(resource.get()) == pixels) {
                names.insert(name);
            }
        }
        return names;
    }
    // Record numbers count from 1, and 0 asks for the default symbol. The caller must hand the
    // bitmap back through give_back.
    HBITMAP imag(std::int32_t record) {
        HBITMAP bitmap = kUnwritten;
        get<ImagCompoFn>("ImagCompo")(record, &bitmap, 0);
        return bitmap;
    }
    // The model comes from the component, whose field holds the record number less 1. Pins are
    // laid out only if the low byte of layOutPins is not 0.
    HBITMAP donne(AComposant& c, std::uint32_t layOutPins = 0) {
        HBITMAP bitmap = kUnwritten;
        get<DonneCompoFn>("DonneCompo")(&bitmap, &c, layOutPins);
        return bitmap;
    }
    // Takes a reference because SupImage gets the variable's address and sets the handle to 0.
    void give_back(HBITMAP& bitmap) { get<SupImageFn>("SupImage")(&bitmap); }
};

struct SymbolCase {
    const char* what;
    std::vector<double> record;
    const wchar_t* symbol;
};

// The number in the symbol's name is 1, plus 1 for a P channel, plus 2 for depletion, plus 4 for a
// tied bulk. A P depletion transistor with tied bulk gives 1 + 1 + 2 + 4 = 8, so MOS8.
std::vector<SymbolCase> symbolCases() {
    std::vector<double> roundsToP = enhancementModel(1.5); // ties to even: 2
    // 1.4 rounds to 1, an N channel; with depletion and a tied bulk that is 1 + 2 + 4 = 7.
    std::vector<double> roundsToN = depletionModel(1.4, 1);
    // The flag is tested as it stands, not rounded like the channel: -0.5 would round to 0 under
    // ties to even and give MOS2 instead of MOS6.
    std::vector<double> tiedAnyValue = enhancementModel(2, -0.5);
    return {
        {"N enhancement, bulk pin", enhancementModel(1, 0), L"MOS1"},
        {"P enhancement, bulk pin", enhancementModel(2, 0), L"MOS2"},
        {"N depletion, bulk pin", depletionModel(1, 0), L"MOS3"},
        {"P depletion, bulk pin", depletionModel(2, 0), L"MOS4"},
        {"N enhancement, bulk tied", enhancementModel(1, 1), L"MOS5"},
        {"P enhancement, bulk tied", enhancementModel(2, 1), L"MOS6"},
        {"N depletion, bulk tied", depletionModel(1, 1), L"MOS7"},
        {"P depletion, bulk tied", depletionModel(2, 1), L"MOS8"},
        {"channel 1.5 rounds to P", roundsToP, L"MOS2"},
        {"channel 1.4 rounds to N", roundsToN, L"MOS7"},
        {"any bulk flag but 0 ties the bulk", tiedAnyValue, L"MOS6"},
    };
}

TEST_F(Symbols, ImagCompoChoosesOneOfTheEightSymbols) {
    const std::vector<SymbolCase> cases = symbolCases();
    for (const SymbolCase& sc : cases) {
        // The records may share one name because they are chosen by number, in the order added.
        db->addRecord(L"M", sc.record);
    }
    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        HBITMAP bitmap = imag(static_cast<std::int32_t>(r + 1));
        // Stops here if nothing was written; otherwise give_back would pass the marker to SupImage
        // as if it were a bitmap.
        ASSERT_NE(bitmap, kUnwritten);
        EXPECT_EQ(resourcesLike(bitmap), std::set<std::wstring>{cases[r].symbol});
        give_back(bitmap);
    }
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Symbols, DonneCompoChoosesTheSameSymbolsForAPlacedComponent) {
    const std::vector<SymbolCase> cases = symbolCases();
    for (const SymbolCase& sc : cases) {
        db->addRecord(L"M", sc.record);
    }
    Components components(1);
    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        // The component stores the record number less 1, hence r here where ImagCompo takes r + 1.
        components.place(0, static_cast<std::uint16_t>(r));
        HBITMAP bitmap = donne(components[0]);
        ASSERT_NE(bitmap, kUnwritten);
        EXPECT_EQ(resourcesLike(bitmap), std::set<std::wstring>{cases[r].symbol});
        give_back(bitmap);
    }
    EXPECT_EQ(components[0].BX, kUntouched16); // no pin layout asked for
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Symbols, RecordZeroIsTheDefaultSymbolWithoutDatabase) {
    HBITMAP bitmap = imag(0);
    EXPECT_EQ(resourcesLike(bitmap), std::set<std::wstring>{L"MOS1"});
    give_back(bitmap);
    // An empty log means that the database was not even opened.
    EXPECT_EQ(db->log(), L"");
}

TEST_F(Symbols, DonneCompoLaysOutThePinsWhenAsked) {
    db->addRecord(L"M", enhancementModel(2, 1));
    Components components(1);
    components.place(0, 0);
    // A value the layout does not write, so that the pins it sets, which get 0, can be told from
    // those it leaves alone.
    for (auto& pin : components[0].RBorne) {
        pin.packageNumber = 7;
    }
    HBITMAP bitmap = donne(components[0], 0x100); // the flag is the low byte only
    EXPECT_EQ(components[0].BX, kUntouched16);
    give_back(bitmap);
    bitmap = donne(components[0], 1);
    EXPECT_EQ(resourcesLike(bitmap), std::set<std::wstring>{L"MOS6"});
    give_back(bitmap);
    const AComposant& c = components[0];
    EXPECT_EQ(c.BX, 16);
    // A tied bulk leaves three pins: entries 0 to 2 are laid out, while entry 3 keeps its fill
    // bytes and the 7 set above.
    EXPECT_EQ(c.RNbBorn, 3);
    EXPECT_EQ(c.RBorne[2].y, 15);
    EXPECT_EQ(c.RBorne[0].packageNumber, 0);
    EXPECT_EQ(c.RBorne[2].packageNumber, 0);
    EXPECT_EQ(c.RBorne[3].x, kUntouched16);
    EXPECT_EQ(c.RBorne[3].packageNumber, 7);
    // Two calls give three rounds of load, read and close: laying out the pins reads the record
    // once more. Model 0 in the component is record 1 in the log.
    EXPECT_EQ(db->log(), L"LoadDB DBMos.xml;ReadNumDB 1 25;CloseDB;"
                         L"LoadDB DBMos.xml;ReadNumDB 1 25;CloseDB;"
                         L"LoadDB DBMos.xml;ReadNumDB 1 25;CloseDB;");
}

// A record that must be refused, with the report each export gives. For a zero field the error
// numbers differ by export; for the later checks the number is shared and the text names the
// export.
struct RefusedCase {
    const char* what;
    std::vector<double> record;
    const wchar_t* imagReport;
    const wchar_t* donneReport;
};

// Takes the record by value, so the caller's base record stays as it is and calls can be nested to
// change two fields.
std::vector<double> with(std::vector<double> v, int field, double value) {
    v[static_cast<std::size_t>(field)] = value;
    return v;
}

TEST_F(Symbols, AModelWithoutSymbolGetsAReportAndNoBitmap) {
    const std::vector<double> n = enhancementModel(1);
    // The order of checks shows in the case with both fields 17 and 22 at 0: only field 17 is
    // reported. The channel reports give the value as stored, so 0.5 appears although it was
    // rounded to 0 for the choice.
    const RefusedCase cases[] = {
        {"d = 0", with(n, 4, 0), L"0101;Tarvex.dll; TabV[4]=0, error = 3",
         L"0101;Tarvex.dll; TabV[4]=0, error = 6"},
        {"Eox = 0", with(n, 17, 0), L"0101;Tarvex.dll; TabV[17]=0, error = 4",
         L"0101;Tarvex.dll; TabV[17]=0, error = 7"},
        {"Ni = 0", with(n, 22, 0), L"0101;Tarvex.dll; TabV[22]=0, error = 5",
         L"0101;Tarvex.dll; TabV[22]=0, error = 8"},
        {"Eox = 0 before Ni = 0", with(with(n, 17, 0), 22, 0),
         L"0101;Tarvex.dll; TabV[17]=0, error = 4", L"0101;Tarvex.dll; TabV[17]=0, error = 7"},
        {"channel 3", enhancementModel(3),
         L"0101;Tarvex.dll; ImagCompo: TabV[0]=3, no symbol, error = 111",
         L"0101;Tarvex.dll; DonneCompo: TabV[0]=3, no symbol, error = 111"},
        {"channel 0.5 rounds to 0", enhancementModel(0.5),
         L"0101;Tarvex.dll; ImagCompo: TabV[0]=0.5, no symbol, error = 111",
         L"0101;Tarvex.dll; DonneCompo: TabV[0]=0.5, no symbol, error = 111"},
        {"Na negative", with(n, 1, -1e22),
         L"0101;Tarvex.dll; ImagCompo: Vt0 not computable, TabV[1]/TabV[22] not positive, "
         L"error = 107",
         L"0101;Tarvex.dll; DonneCompo: Vt0 not computable, TabV[1]/TabV[22] not positive, "
         L"error = 107"},
        {"Na below Ni", with(n, 1, 1e15),
         L"0101;Tarvex.dll; ImagCompo: Vt0 not computable, square root of a negative number, "
         L"error = 108",
         L"0101;Tarvex.dll; DonneCompo: Vt0 not computable, square root of a negative number, "
         L"error = 108"},
    };
    for (const RefusedCase& rc : cases) {
        SCOPED_TRACE(rc.what);
        // Emptying the database makes each case's record number 1 again, and clearing the host
        // leaves just the two reports of this case to compare.
        db->reset();
        host.clear();
        db->addRecord(L"M", rc.record);
        EXPECT_EQ(imag(1), kUnwritten);
        Components components(1);
        components.place(0, 0);
        // Pins are asked for on purpose: the refusal must come before the layout, or BX would have
        // changed.
        EXPECT_EQ(donne(components[0], 1), kUnwritten);
        EXPECT_EQ(components[0].BX, kUntouched16); // no pin layout either
        EXPECT_EQ(host.texts(), (std::vector<std::wstring>{rc.imagReport, rc.donneReport}));
        // A refused model must not leave the database open.
        EXPECT_EQ(db->openCount(), 0);
    }
}

struct MissingCase {
    const wchar_t* library;
    const wchar_t* imagReport;
    const wchar_t* donneReport;
};

TEST_F(Symbols, EachMissingOperationIsReported) {
    // DonneCompo's error number is ImagCompo's plus 3 for each operation. A missing CloseDB
    // refuses the symbol too, although loading and reading would work without it.
    const MissingCase cases[] = {
        {L"fakedb_noLoadDB.dll", L"0101;Tarvex.dll; LoadDB=nil, error = 53",
         L"0101;Tarvex.dll; LoadDB=nil, error = 56"},
        {L"fakedb_noReadNumDB.dll", L"0101;Tarvex.dll; ReadNumDB=nil, error = 54",
         L"0101;Tarvex.dll; ReadNumDB=nil, error = 57"},
        {L"fakedb_noCloseDB.dll", L"0101;Tarvex.dll; CloseDB=nil, error = 55",
         L"0101;Tarvex.dll; CloseDB=nil, error = 58"},
    };
    for (const MissingCase& mc : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(mc.library)));
        host.clear();
        // This replaces the FakeDb, so the record has to be added afterwards. The reports compared
        // below include anything sent while registering, which must therefore be nothing.
        registerWith(mc.library);
        db->addRecord(L"M", enhancementModel(1));
        EXPECT_EQ(imag(1), kUnwritten);
        Components components(1);
        components.place(0, 0);
        EXPECT_EQ(donne(components[0], 1), kUnwritten);
        EXPECT_EQ(components[0].BX, kUntouched16);
        EXPECT_EQ(host.texts(), (std::vector<std::wstring>{mc.imagReport, mc.donneReport}));
        EXPECT_TRUE(host.buffersBalanced());
    }
}

TEST_F(Symbols, SupImageDeletesTheBitmapAndClearsTheHandle) {
    HBITMAP bitmap = imag(0);
    ASSERT_NE(bitmap, kUnwritten);
    // GetObjectType gives 0 for a dead handle. Checking that it is alive first gives the same
    // check after SupImage its meaning.
    ASSERT_NE(GetObjectType(bitmap), 0u);
    // give_back clears the variable, so a copy is needed to ask about the object afterwards.
    HBITMAP given = bitmap;
    give_back(bitmap);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(GetObjectType(given), 0u); // deleted
    give_back(bitmap);                   // a handle of 0: nothing to do
    EXPECT_EQ(bitmap, nullptr);
    // A null address in place of the variable is accepted as well, without a report.
    get<SupImageFn>("SupImage")(nullptr);
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Symbols, NoComponentIsReported) {
    HBITMAP bitmap = kUnwritten;
    get<DonneCompoFn>("DonneCompo")(&bitmap, nullptr, 1);
    EXPECT_EQ(bitmap, kUnwritten);
    EXPECT_EQ(host.texts(),
              std::vector<std::wstring>{L"0101;Tarvex.dll; DonneCompo: no component, error = 101"});
    // The missing component is found before the database is touched, even with a pin layout asked
    // for.
    EXPECT_EQ(db->log(), L"");
}

} // namespace
