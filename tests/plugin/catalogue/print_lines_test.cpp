// PrintCompo at the export boundary: heading, model names, identity line
// and end flag, the page marks every 60 lines, exactly ten bytes per 80-bit
// value and one byte for the flag, the cut at the capacity.
#include "boundary_fixture.h"

#include <cstring>

namespace texts_test {
namespace {

constexpr std::uint8_t kUntouched = 0xCD;

// What one PrintCompo call left behind. The defaults match the fill bytes, so a field that was
// never set reads as untouched.
struct Line {
    std::wstring text;
    long double first = 0;
    long double second = 0;
    std::uint8_t end = kUntouched;
    bool firstTouched = false;
    bool secondTouched = false;
    std::uint8_t result = kUntouched;
};

class Print : public RegisteredPlugin {
  protected:
    Line line(std::int32_t b, int capacity = 400, std::uint16_t lang = 9) {
        // The text starts as all 0x7F, so a call that writes nothing gives back a string of that
        // character as long as the capacity.
        GuardedText buffer(capacity, L'\x7F');
        GuardedBlock first(10), second(10), end(1); // each ends at a guard page
        std::memset(first.data(), kUntouched, 10);
        std::memset(second.data(), kUntouched, 10);
        end.data()[0] = kUntouched;
        Line l;
        l.result = get<PrintCompoFn>("PrintCompo")(0xDEAD, buffer.data(), capacity, b, lang, 0xDEAD,
                                                   reinterpret_cast<Extended*>(first.data()),
                                                   reinterpret_cast<Extended*>(second.data()),
                                                   end.data(), 0xDEAD);
        l.text = buffer.text();
        l.first = reinterpret_cast<Extended*>(first.data())->load();
        l.second = reinterpret_cast<Extended*>(second.data())->load();
        // Looks at the two outer bytes of the ten. That is enough for the values expected here: -1
        // stores a low byte of 0 and a high byte of 0xBF, neither of which is the fill.
        l.firstTouched = first.data()[0] != kUntouched || first.data()[9] != kUntouched;
        l.secondTouched = second.data()[0] != kUntouched || second.data()[9] != kUntouched;
        l.end = end.data()[0];
        return l;
    }
    void addModels(int count) {
        for (int k = 1; k <= count; ++k) {
            db->addRecord(L"M" + std::to_wstring(k), nModel());
        }
    }
};

constexpr const wchar_t* kIdentity = L"Tarvex TVX V16.0 www.tarvex.net Composant MOS";

TEST_F(Print, ThreeModelsGiveHeadingNamesIdentityAndEnd) {
    db->addRecord(L"N1", nModel());
    db->addRecord(L"P1", pModel());
    db->addRecord(L"N2", nModel());
    struct Expected {
        const wchar_t* text;
        long double first;
    };
    // Line b must match entry b: the heading, one line for each record in the order added, then
    // the identity line. The first value is -1 for the heading, 1e37 for a model and 0 for the
    // identity.
    const Expected lines[] = {{L"Components Tarvex: MOS:", -1.0L},
                              {L"N1", 1e37L},
                              {L"P1", 1e37L},
                              {L"N2", 1e37L},
                              {kIdentity, 0.0L}};
    for (int b = 0; b < 5; ++b) {
        Line l = line(b);
        EXPECT_EQ(l.text, lines[b].text) << b;
        EXPECT_EQ(l.first, lines[b].first) << b;
        EXPECT_EQ(l.second, -1.0L) << b;
        EXPECT_EQ(l.end, 0) << b;
        EXPECT_EQ(l.result, 0) << b;
    }
    Line past = line(5);
    EXPECT_EQ(past.end, 1);
    EXPECT_EQ(past.result, 0);
    EXPECT_EQ(past.text, std::wstring(400, L'\x7F')); // nothing is written
    EXPECT_FALSE(past.firstTouched);
    EXPECT_FALSE(past.secondTouched);
    EXPECT_EQ(line(6).end, 1);
    EXPECT_EQ(line(-1).end, 1);
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Print, EverySixtiethLineStartsAPage) {
    addModels(130);
    const std::pair<int, long double> cases[] = {{59, 1e37L},  {60, -1.0L},  {61, 1e37L},
                                                 {119, 1e37L}, {120, -1.0L}, {130, 1e37L}};
    for (const auto& [b, first] : cases) {
        Line l = line(b);
        EXPECT_EQ(l.text, L"M" + std::to_wstring(b)) << b;
        EXPECT_EQ(l.first, first) << b;
        EXPECT_EQ(l.end, 0) << b;
    }
    // The identity line follows the last model: 130 + 1 = 131.
    EXPECT_EQ(line(131).text, kIdentity);
    EXPECT_EQ(line(132).end, 1);
}

TEST_F(Print, EmptyDatabaseGivesHeadingAndIdentity) {
    EXPECT_EQ(line(0).text, L"Components Tarvex: MOS:");
    EXPECT_EQ(line(1).text, kIdentity);
    EXPECT_EQ(line(2).end, 1);
}

TEST_F(Print, LineIsCutAtTheCapacity) {
    db->addRecord(L"N1", nModel());
    // The capacity includes the terminating zero, so 11 leaves room for the ten letters of
    // "Components", and 7 on the identity line for the six of "Tarvex".
    EXPECT_EQ(line(0, 11).text, L"Components");
    EXPECT_EQ(line(2, 7).text, L"Tarvex");
    // A capacity of 1 holds the terminator alone.
    EXPECT_EQ(line(1, 1).text, L"");
    Line l = line(1, 2);
    EXPECT_EQ(l.text, L"N");
    // Cutting the text does not change the value that goes with the line.
    EXPECT_EQ(l.first, 1e37L);
}

TEST_F(Print, AFailingCatalogueLeavesFewerLines) {
    registerWith(L"fakedb_noLoadDB.dll");
    db->addRecord(L"N1", nModel());
    EXPECT_EQ(line(0).text, L"Components Tarvex: MOS:");
    EXPECT_EQ(line(1).text, kIdentity);
    EXPECT_EQ(line(2).end, 1);
    EXPECT_EQ(host.texts().size(), 3u); // GetCompo's report at every call
    EXPECT_EQ(host.texts()[0], L"0101;Tarvex.dll; LoadDB=nil, error = 50");
}

TEST_F(Print, HeadingIsTheSameInFrench) {
    db->addRecord(L"N1", nModel());
    // Language code 12 changes neither the heading nor a model's name.
    EXPECT_EQ(line(0, 400, 12).text, L"Components Tarvex: MOS:");
    EXPECT_EQ(line(1, 400, 12).text, L"N1");
}

} // namespace
} // namespace texts_test
