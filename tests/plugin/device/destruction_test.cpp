// Operation 5 of CalCompo: the destruction messages in Ano, their cut at N,
// and the self-heating that the next evaluation sees. Values at the linear
// point V1 = 0.5, V2 = 3 from reference_values.py ("Self-heating" block):
// iq = 4.825307174455789764197e-4, p = 2.412653587227894882098e-4.
#include "device_fixture.h"

#include <cstdlib>

using namespace device_test;

namespace {

constexpr long double kCurrent = 4.825307174455789764197e-4L;
constexpr long double kHeated = 25.24126535872278948821L; // p x 1000 + 25
// About 0.25 % below kCurrent, far more than the 1e-15 tolerance, so a result computed at the old
// temperature cannot pass for this one.
constexpr long double kCurrentWhenHeated = 4.813038897812745064172e-4L;

// The decimal separator this process's locale uses, read on its own.
wchar_t separator() {
    wchar_t text[8] = {};
    // The buffer starts zeroed, so a failed call yields a null character. Only the first character
    // of the separator is used.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
    return text[0];
}

// "2.41e-4" with the locale's separator.
std::wstring number(const wchar_t* digits) {
    std::wstring s(digits);
    // Works because the numbers passed in have a single digit before the point, which puts the
    // separator at index 1.
    s[1] = separator();
    return s;
}

class Destruction : public ExpandedTransistor {
  protected:
    void SetUp() override {
        // The base set-up must come first: it places and expands the transistor whose own elements
        // then receive V1 = 0.5, V2 = 3 and V3 = 0.
        ExpandedTransistor::SetUp();
        bias(0.5, 3, 0);
    }
    // The parameters follow the order in which the messages appear, not the slot order: power is
    // slot 14, current 12 and drain voltage 13. A limit of 0 switches its check off; rth is no
    // limit but the factor from power to heating.
    void limits(double power, double current, double voltage, double gate, double rth,
                double celsius) {
        slot(14) = power;
        slot(12) = current;
        slot(13) = voltage;
        slot(25) = gate;
        slot(15) = rth;
        slot(16) = celsius;
    }
    // The order is part of the expectation: power, current, V1, V2, temperature. Both voltages
    // carry the same tag (V) and differ only in their value. Numbers are rounded to three
    // significant digits, so 4.825e-4 appears as 4.83e-4 and 25.24 as 2.52e1.
    std::wstring allMessages() {
        std::wstring m = L"MOS Mos3 was destroyed (P) " + number(L"2.41e-4") + L";";
        m += L"MOS Mos3 was destroyed (I) " + number(L"4.83e-4") + L";";
        m += L"MOS Mos3 was destroyed (V) " + number(L"5.00e-1") + L";";
        m += L"MOS Mos3 was destroyed (V) " + number(L"3.00e0") + L";";
        m += L"MOS Mos3 was destroyed (Tp) " + number(L"2.52e1") + L";";
        return m;
    }
};

TEST_F(Destruction, EveryExceededLimitAppendsItsMessage) {
    // Each limit lies below its value: 2.41e-4 and 4.83e-4 against 1e-4, 0.5 against 0.1, 3
    // against 2, and 25.24 against 25. The last is exceeded only through the heating of 0.24
    // degrees, since the ambient itself is 25.
    limits(1e-4, 1e-4, 0.1, 2, 1000, 25);
    GuardedText ano(1001);
    Evaluation r = calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, ano.data(), 1000);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.ok, 4);
    EXPECT_EQ(ano.text(), allMessages());
    // The stored current still belongs to the temperature before this call; the heating goes to
    // Par2 and acts on later evaluations.
    EXPECT_LE(relativeError(circuit.Ai()[kDrainCurrent].load(), kCurrent), 1e-15L);
    EXPECT_LE(relativeError(circuit.Par2()[kComponent].load(), kHeated), 1e-15L);
    EXPECT_TRUE(host.texts().empty()) << "destruction messages are not sent to the host";
}

TEST_F(Destruction, LimitsThatHoldOrAreZeroAddNothing) {
    // With factor 1 the voltage limits equal V1 = 0.5 and V2 = 3 exactly, which tests the strict
    // comparison. The power limit is twice the power, and the limits of 1 for the current and 1000
    // for the temperature are far away.
    for (double factor : {0.0, 1.0}) {
        // Exactly at the limit is no destruction; 0 checks nothing.
        limits(factor * 2.412653587227894882098e-4 * 2, factor * 1, factor * 0.5, factor * 3, 1000,
               factor * 1000);
        GuardedText ano(101);
        Evaluation r = calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, ano.data(), 100);
        EXPECT_EQ(r.ok, 4);
        EXPECT_EQ(ano.text(), L"");
    }
}

TEST_F(Destruction, WithoutLimitsOnlyTheTemperatureChanges) {
    limits(0, 0, 0, 0, 0, 0);
    GuardedText ano(11);
    // The ambient of 30 differs from the 25 that the circuit starts with, so the check on Par2
    // shows that the call really wrote it.
    Evaluation r = calCompo(circuit, 5, kDrainCurrent, 1e-3L, 30, ano.data(), 10);
    EXPECT_EQ(r.ok, 4);
    EXPECT_EQ(ano.text(), L"");
    EXPECT_EQ(circuit.Par2()[kComponent].load(), 30.0L) << "no thermal resistance: ambient";
}

TEST_F(Destruction, TheNextEvaluationSeesTheNewTemperature) {
    limits(0, 0, 0, 0, 1000, 0);
    // No text buffer is passed here: the temperature is updated even when there is nowhere to put
    // messages.
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25);
    Evaluation next = calCompo(circuit, 2, kDrainCurrent);
    EXPECT_LE(relativeError(next.iq, kCurrentWhenHeated), 1e-15L);
    // A capacitance element of the same component too: the same as at that
    // temperature set directly in a circuit of its own.
    circuit.setVm(kGateSource, 3);
    circuit.Par()[kGateSource].store(2.5L);
    Evaluation heated = calCompo(circuit, 2, kGateSource, 1e-3L);
    Circuit other(2, 10);
    other.placeTransistor(kComponent, nChannelModel());
    std::uint16_t cursor = 0;
    std::uint16_t counter = 0;
    ASSERT_TRUE(initParCompo(other, kComponent, cursor, counter));
    other.numberBranches();
    // The heated temperature is copied as a whole Extended, without a conversion that could round
    // it, because the currents are compared for exact equality below.
    other.Par2()[kComponent] = circuit.Par2()[kComponent];
    for (int e : {kDrainCurrent, kGateSource, kSourceBulk, kDrainBulk}) {
        other.Vm()[e] = circuit.Vm()[e];
    }
    other.Par()[kGateSource].store(2.5L);
    EXPECT_EQ(calCompo(other, 2, kGateSource, 1e-3L).iq, heated.iq);
}

TEST_F(Destruction, MessagesAreCutAtN) {
    limits(1e-4, 1e-4, 0.1, 2, 1000, 25);
    const std::wstring all = allMessages();
    // The first message has 35 characters. The cuts fall inside the word "destroyed" (20), just
    // before the number (27), inside the second message (60), before the final semicolon, and at
    // the full length, where nothing is lost.
    for (int n : {1, 20, 27, 60, static_cast<int>(all.size()) - 1, static_cast<int>(all.size())}) {
        // Expanding refills slots 0 to 25 and so wipes the limits, which is why they are set again
        // afterwards. It leaves Par2 alone, so the temperature needs its own reset: at 25.24
        // degrees the current would print as 4.81e-4 instead of 4.83e-4.
        expand(nChannelModel());
        temperature(25); // as before the last call heated it
        limits(1e-4, 1e-4, 0.1, 2, 1000, 25);
        GuardedText ano(n + 1); // the terminator at index N is the last writable place
        calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, ano.data(), n);
        EXPECT_EQ(ano.text(), all.substr(0, static_cast<std::size_t>(n))) << "N = " << n;
    }
}

TEST_F(Destruction, MessagesFollowTheTextAlreadyThere) {
    limits(1e-4, 0, 0, 0, 0, 0);
    // N counts the text already there: of 30 characters "earlier;" takes 8, and the remaining 22
    // end right after "destroyed", before the tag and the number.
    GuardedText ano(31);
    wcscpy(ano.data(), L"earlier;");
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, ano.data(), 30);
    EXPECT_EQ(ano.text(),
              (L"earlier;MOS Mos3 was destroyed (P) " + number(L"2.41e-4")).substr(0, 30));
}

TEST_F(Destruction, AFullTextOrANegativeNReceivesNothing) {
    limits(1e-4, 1e-4, 0.1, 2, 1000, 25);
    GuardedText full(6, L'x'); // five characters and no room: nothing may be written
    full.data()[5] = L'\0';
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, full.data(), 5);
    EXPECT_EQ(full.text(), L"xxxxx");
    // The buffer ends at N, so the search for the end of the text must stop there too. The
    // characters are compared one by one because no terminator closes them.
    GuardedText unterminated(4, L'y'); // N characters without a terminator
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, unterminated.data(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(unterminated.data()[k], L'y');
    }
    GuardedText empty(8, L'z');
    empty.data()[0] = L'\0';
    Evaluation r = calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, empty.data(), -3);
    EXPECT_EQ(r.ok, 4);
    EXPECT_EQ(empty.data()[1], L'z');
    // No expectation follows: the call only has to return with a null text and a positive N.
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, nullptr, 100);
}

TEST_F(Destruction, ACapacitanceElementChecksNothing) {
    // Limits this small would be exceeded by practically any nonzero value, so an empty text means
    // that the checks were not made at all.
    limits(1e-30, 1e-30, 1e-30, 1e-30, 1000, 1e-30);
    circuit.setVm(kGateDrain, 1);
    GuardedText ano(101);
    Evaluation r = calCompo(circuit, 5, kGateDrain, 1e-3L, 25, ano.data(), 100);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.ok, 3);
    EXPECT_EQ(ano.text(), L"");
    // Even with a thermal resistance of 1000 the temperature keeps its starting value, while the
    // current of the element is still stored.
    EXPECT_EQ(circuit.Par2()[kComponent].load(), 25.0L);
    EXPECT_EQ(circuit.Ai()[kGateDrain].load(), r.iq);
}

TEST_F(Destruction, MessagesInTheHostsLanguage) {
    limits(1e-4, 0, 0, 0, 0, 0);
    // Set after the expansion, so the name in the message must come from the component as it
    // stands at the call. This 12 gives "Mos12"; the 12 passed to the export below is the
    // language.
    circuit.component(kComponent).RangCompo = 12;
    GuardedText ano(101);
    Extended iq{};
    std::int16_t ok = 0;
    // Called directly because the fixture's helper passes 9, which gives English texts. The
    // language changes the wording only: the number keeps the separator of the user's locale.
    calCompoExport()(5, circuit.A(), circuit.R(), 12, nullptr, kDrainCurrent, circuit.Ai().ref(),
                     circuit.Vi().ref(), &iq, circuit.Vm().ref(), kDrainCurrent,
                     circuit.Par().ref(), circuit.Par2().ref(), 0, 25, 1e-3L, 0, ano.data(), 100,
                     nullptr, &ok, nullptr, 0);
    EXPECT_EQ(ano.text(), L"Le MOS Mos12 a été détruit (P) " + number(L"2.41e-4") + L";");
}

TEST_F(Destruction, TheTypeTextGivesAtMostTenCharacters) {
    limits(1e-4, 0, 0, 0, 0, 0);
    // Eleven letters, A to K, overwrite the terminator as well. The name must stop after J and go
    // straight on with the component number 3.
    for (int k = 0; k < 11; ++k) {
        circuit.component(kComponent).RTypCompo[k] = static_cast<wchar_t>(L'A' + k);
    }
    GuardedText ano(101);
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, ano.data(), 100);
    EXPECT_EQ(ano.text(), L"MOS ABCDEFGHIJ3 was destroyed (P) " + number(L"2.41e-4") + L";");
}

// Registered a second time under a French locale, where the separator the
// messages must use is a comma.
TEST_F(Destruction, TheSeparatorIsTheLocales) {
    // Without the variable the test still checks that the message agrees with the current locale;
    // with it, the locale itself is checked first.
    const char* expected = std::getenv("TARVEX_EXPECTED_SEPARATOR");
    if (expected != nullptr) {
        EXPECT_EQ(separator(), static_cast<wchar_t>(expected[0]));
    }
    limits(1e-4, 0, 0, 0, 0, 0);
    GuardedText ano(101);
    calCompo(circuit, 5, kDrainCurrent, 1e-3L, 25, ano.data(), 100);
    std::wstring text = ano.text();
    ASSERT_GE(text.size(), 7u);
    EXPECT_EQ(text.substr(text.size() - 8), std::wstring(L"2") + separator() + L"41e-4;");
}

} // namespace
