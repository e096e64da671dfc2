// `place MODEL [DATA] [--png FILE]`: places one transistor as a host does
// (CtlValCompo on the data, a block of AreaCompo bytes, MakeCompo, RPtr,
// DonneCompo) and prints what the plugin made of it.
#include "commands.h"
#include "console.h"
#include "options.h"
#include "plugin_calls.h"
#include "png_writer.h"

#include <cstdio>
#include <memory>

namespace host {

namespace {

// Places a single component through the plugin's exports and reports the outcome. The model name
// becomes a record number, which goes into a component structure; MakeCompo then fills that
// structure and a separate block of doubles, and both are printed. With --png the same structure
// goes to DonneCompo for a bitmap, which is enlarged and written before SupImage gets it back. The
// block has to stay alive through all of this, because the structure refers to it only by address.
constexpr int kSymbolScale = 16;

// The symbols' background colour, magenta: the host shows it as transparent.
constexpr std::uint32_t kTransparencyKey = 0x00FF00FF;

// The bitmap's pixels enlarged, as 0xAARRGGBB: the background transparent,
// everything else opaque.
bool writeSymbol(HBITMAP bitmap, const std::wstring& path) {
    BITMAP info{};
    // GetObjectW returns 0 when the handle is no usable bitmap; the size check keeps the buffer
    // sizes and divisions below meaningful.
    if (GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
        return false;
    }
    int w = info.bmWidth, h = info.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = w;
    // A negative height asks for rows from the top down, so index y * w + x addresses the picture
    // as it is seen; a positive one would turn the symbol upside down.
    header.bmiHeader.biHeight = -h;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    // At 32 bits per pixel the rows need no padding, so w * h entries hold the whole bitmap.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    HDC screen = GetDC(nullptr);
    int rows =
        GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != h) {
        return false;
    }
    // Each source pixel becomes a 16 by 16 square: a 10 x 20 bitmap gives 160 x 320, and output
    // column 37 reads source column 37 / 16 = 2.
    int sw = w * kSymbolScale, sh = h * kSymbolScale;
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            // The top byte is cleared first because GDI gives it no defined alpha, and a stray
            // value there would defeat the comparison with the key. Black, 0x00000000, then
            // becomes opaque 0xFF000000, while 0x00FF00FF becomes 0.
            const std::uint32_t rgb =
                pixels[static_cast<std::size_t>(y / kSymbolScale) * w + x / kSymbolScale] &
                0x00FFFFFFu;
            scaled[static_cast<std::size_t>(y) * sw + x] =
                rgb == kTransparencyKey ? 0u : rgb | 0xFF000000u;
        }
    }
    return writePng(path.c_str(), sw, sh, scaled.data());
}

std::wstring number(double v) {
    wchar_t text[40];
    swprintf(text, 40, L"%.10g", v);
    return text;
}

// What the placement gave: the component's type, box, pins and data, and
// the leading slots of its parameter block.
void printPlacement(const std::wstring& model, std::int32_t record, const AComposant& c,
                    const double* block) {
    // The bounded length lets a text that fills its field without a terminator be read without
    // running past the end.
    std::wstring type(c.RTypCompo, wcsnlen(c.RTypCompo, kTypeTextWidth));
    printLine(L"Model " + model + L" (record " + std::to_wstring(record) + L"), type \"" + type +
              L"\", box " + std::to_wstring(c.BX) + L" x " + std::to_wstring(c.BY) + L", " +
              std::to_wstring(c.RNbBorn) + L" pins, data \"" +
              std::wstring(c.ADonne[0], wcsnlen(c.ADonne[0], kDataFieldWidth)) + L"\"");
    static const wchar_t* kNames[2][4] = {{L"source", L"gate", L"drain", L"bulk"},
                                          {L"drain", L"gate", L"source", L"bulk"}};
    // Used as the row index into kNames: pin 0 is called drain when slot 0 is exactly 1, and
    // source for every other value. Gate and bulk keep their places in both rows.
    bool nChannel = block[0] == 1;
    // The names cover four pins, so further ones are not listed, although the count in the heading
    // still includes them.
    for (int pin = 0; pin < c.RNbBorn && pin < 4; ++pin) {
        printLine(L"  pin " + std::to_wstring(pin) + L" (" + kNames[nChannel][pin] + L") at (" +
                  std::to_wstring(c.RBorne[pin].x) + L", " + std::to_wstring(c.RBorne[pin].y) +
                  L"), package pin " + std::to_wstring(c.RBorne[pin].packageNumber));
    }
    std::wstring slots = L"  Dp:";
    // Slots 0 to 25 and slot 50 are read, so the block must hold at least 51 doubles.
    for (int k = 0; k <= 25; ++k) {
        slots += L" [" + std::to_wstring(k) + L"]=" + number(block[k]);
    }
    printLine(slots + L" [50]=" + number(block[50]));
}

// The component's symbol, from the plugin's DonneCompo, written as a PNG and
// given back through SupImage; false after the error is printed.
bool writeComponentSymbol(Session& session, AComposant& c, const std::wstring& png) {
    // Stays null when DonneCompo is absent or yields nothing, which then counts as not written.
    // The release follows on success and failure alike, and must come after writeSymbol has read
    // the pixels.
    HBITMAP symbol = nullptr;
    if (auto donne = Session::find<DonneCompoFn>(session.plugin(), "DonneCompo")) {
        donne(&symbol, &c, 0);
    }
    bool written = symbol != nullptr && writeSymbol(symbol, png);
    if (auto release = Session::find<SupImageFn>(session.plugin(), "SupImage")) {
        release(&symbol);
    }
    if (!written) {
        printErrorLine(L"host: no symbol written to " + png);
        return false;
    }
    printLine(L"  symbol written to " + png);
    return true;
}

} // namespace

// Returns 2 for wrong arguments, and 1 for an unknown model, a refused placement or a symbol that
// could not be written. The placement is printed before the symbol is tried, so a failed PNG still
// leaves the report.
int placeTransistor(Session& session, const Arguments& args) {
    ParsedOptions parsed;
    if (!commandArguments(L"place", args, {{L"--png", true}}, 1, 2,
                          L"usage: tarvexhost place MODEL [DATA] [--png FILE]", parsed)) {
        return 2;
    }
    const std::wstring model = parsed.positional[0];
    const std::wstring data = parsed.positional.size() > 1 ? parsed.positional[1] : L"";
    const std::wstring png = parsed.value(L"--png");
    std::int32_t record = modelRecord(session, model);
    if (record == 0) {
        printErrorLine(L"host: no model named " + model + L" in DBMos.xml");
        return 1;
    }
    OwnedHostArray<AComposant> components(1);
    AComposant& c = components[0];
    c.RComposant = kTarvexKind;
    // Records count from 1 but the plugin's field counts from 0, so record 1 is stored as 0. The
    // test for 0 above has to come first: 0 - 1 would wrap to 65535 in 16 bits.
    c.RNumCompo = static_cast<std::uint16_t>(record - 1);
    enterData(session, c, data);
    // make_unique zeroes the doubles, so slots the plugin does not fill print as 0.
    auto block = std::make_unique<double[]>(parameterSlots(session));
    auto make = Session::find<MakeCompoFn>(session.plugin(), "MakeCompo");
    if (make == nullptr ||
        !make(session.window().handle(), 0, components.ref(), session.libraryTable(),
              session.settings(), block.get(), session.language())) {
        printErrorLine(L"host: the plugin refused to place " + model);
        return 1;
    }
    // Set once MakeCompo has accepted the component and before DonneCompo receives it. It is a
    // plain integer that owns nothing; the block is freed when this function returns.
    c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block.get()));
    printPlacement(model, record, c, block.get());
    if (!png.empty() && !writeComponentSymbol(session, c, png)) {
        return 1;
    }
    return 0;
}

} // namespace host
