/*
 * Lists the database's models in a grid and, once one is confirmed, moves its physical values
 * between the record and the shared ParMos set. FormShow fills the grid and selects record 1; each
 * grid notification then moves NumEnreg to the clicked row. ValiderClick reads that record into
 * state().tabV and, depending on ModeExport, copies the linked fields out of it or overwrites them
 * and saves. Both buttons leave their outcome in ChoixAnnule and set closed_, the flag runModal is
 * given, so a caller must set ModeExport before showing the window and read ChoixAnnule after it.
 */
#include "editor/model_picker.h"

#include "editor/control_table.h"
#include "editor/modal_loop.h"
#include "editor/par_mos.h"
#include "editor/physical_parameters.h"
#include "host/db_library.h"
#include "host/help_request.h"
#include "host/plugin_state.h"
#include "host/strings.h"
#include "mos/model_slots.h"

#include <array>

namespace tarvex {

namespace {

namespace slot = device::slot;

constexpr WindowClass kPickerClass{TFenPMosU3::kClassName, COLOR_BTNFACE};
constexpr DWORD kStyle = WS_CAPTION | WS_CLIPCHILDREN; // single border, no title-bar buttons
constexpr int kWidth = 219;
constexpr int kHeight = 366;

// The buttons carry no captions here; FormShow sets them from the string tables at each opening.
const ControlEntry kButtons[] = {
    {ControlKind::Button, TFenPMosU3::Valider, 29, 303, 75, 25},
    {ControlKind::Button, TFenPMosU3::Quitter, 110, 303, 75, 25},
};

// Error numbers of the missing database operations.
namespace missing {
// Listing the models (75 to 77) and confirming one (69 to 74) use separate numbers for the same
// kind of operation, so the number tells which of the two steps failed.
constexpr int ShowLoadDB = 75, ShowReadPCharDB = 76, ShowCloseDB = 77;
constexpr int LoadDB = 69, ReadPCharDB = 70, ReadNumDB = 71, CloseDB = 72;
constexpr int WriteNumDB = 73, SaveDB = 74;
} // namespace missing

// Record field <-> member of the value set, the same in both directions
// (the current values, not the base values).
struct FieldLink {
    int field;
    long double& (*member)(EditorValueSet&);
};
// The channel type is deliberately not in this table: ValiderClick takes it from the record in
// both directions, so an export leaves that field as it was read.
constexpr std::array<FieldLink, 11> kFieldLinks = {{
    {slot::EpsR, [](EditorValueSet& s) -> long double& { return s.EpsR; }},
    {slot::Thickness, [](EditorValueSet& s) -> long double& { return s.d.current; }},
    {slot::Length, [](EditorValueSet& s) -> long double& { return s.L.current; }},
    {slot::Width, [](EditorValueSet& s) -> long double& { return s.l.current; }},
    {slot::Ni, [](EditorValueSet& s) -> long double& { return s.Ni.current; }},
    {slot::Na, [](EditorValueSet& s) -> long double& { return s.Na.current; }},
    {slot::Eox, [](EditorValueSet& s) -> long double& { return s.Eox.current; }},
    {slot::Wm, [](EditorValueSet& s) -> long double& { return s.Wm.current; }},
    {slot::Wi, [](EditorValueSet& s) -> long double& { return s.Wi.current; }},
    {slot::Nox, [](EditorValueSet& s) -> long double& { return s.Nox.current; }},
    {slot::Xs, [](EditorValueSet& s) -> long double& { return s.Xs.current; }},
}};

void importRecord() {
    const std::vector<double>& fields = state().tabV;
    for (const FieldLink& link : kFieldLinks) {
        // at() throws if the record has fewer fields than the table expects, instead of reading
        // past the end.
        link.member(ParMos()) = static_cast<long double>(fields.at(link.field));
    }
}

void exportIntoRecord() {
    std::vector<double>& fields = state().tabV;
    for (const FieldLink& link : kFieldLinks) {
        fields.at(link.field) = static_cast<double>(link.member(ParMos()));
    }
}

} // namespace

TFenPMosU3::TFenPMosU3(HWND owner) : owner_(owner) {}

bool TFenPMosU3::create() {
    if (!created_) {
        created_ = createWindow(kPickerClass, WS_EX_CONTROLPARENT, kStyle, L"MOS",
                                centredOnScreen(kWidth, kHeight), owner_);
        if (!created_) {
            return false;
        }
        grid_.create(handle(), DBGrid2, 32, 8, 153, 289);
        createControls(handle(), kButtons);
    }
    return created_;
}

bool TFenPMosU3::open() {
    if (!create()) {
        return false;
    }
    // A previous opening leaves closed_ true, so it must be cleared before the window is shown
    // again.
    closed_ = false;
    FormShow();
    ShowWindow(handle(), SW_SHOW);
    return true;
}

void TFenPMosU3::ShowModal() {
    if (!create()) {
        close();
        return;
    }
    closed_ = false;
    FormShow();
    runModal(handle(), closed_);
}

void TFenPMosU3::FormShow() {
    SetDlgItemTextW(handle(), Quitter, LoadLangStr(text::Quit).c_str());
    SetDlgItemTextW(handle(), Valider, LoadLangStr(text::Ok).c_str());
    std::optional<std::int32_t> records = db::open(missing::ShowLoadDB);
    if (!records) {
        return;
    }
    grid_.clear();
    grid_.setRowCount(*records);
    auto reader = db::TextReader::find(missing::ShowReadPCharDB);
    if (!reader) {
        return;
    }
    // Records count from 1 and grid rows from 0, so record 1 lands in row 0.
    for (std::int32_t r = 1; r <= *records; ++r) {
        for (int column = 0; column < StringGrid::kColumns; ++column) {
            grid_.setCell(
                r - 1, column,
                std::wstring(reader->read(r, column == 0 ? db::kTextField1 : db::kTextField2)));
        }
    }
    if (!db::close(missing::ShowCloseDB)) {
        return;
    }
    // Confirming without touching the grid therefore takes the first record.
    editorCompanions().NumEnreg = 1;
}

void TFenPMosU3::ValiderClick() {
    EditorCompanions& companions = editorCompanions();
    if (!db::open(missing::LoadDB)) {
        return;
    }
    std::optional<std::wstring> name =
        db::readText(companions.NumEnreg, db::kTextField1, missing::ReadPCharDB);
    if (!name) {
        return;
    }
    companions.NomCompo = *name;
    // The read is needed for an export too: the fields without a link keep the record's own values
    // when the whole array is written back.
    if (!db::readNumbers(companions.NumEnreg, missing::ReadNumDB)) {
        return;
    }
    PluginState& s = state();
    // The channel field is stored as a double, so 0.9 becomes 1 (N channel) and 0.2 becomes 0 (P
    // channel).
    ParMos().TypeCanal = roundedChannel(s.tabV.at(slot::Channel));
    if (!companions.ModeExport) {
        importRecord();
    } else {
        exportIntoRecord();
        if (!db::writeNumbers(companions.NumEnreg, s.tabV.data(), s.tabVFieldCount,
                              missing::WriteNumDB) ||
            !db::save(missing::SaveDB)) {
            return;
        }
    }
    if (!db::close(missing::CloseDB)) {
        return;
    }
    // Reached only when every database step has succeeded; a failed one returns earlier, with the
    // picker still open and the choice unconfirmed.
    companions.ChoixAnnule = false;
    close();
}

void TFenPMosU3::QuitterClick() {
    editorCompanions().ChoixAnnule = true;
    close();
}

LRESULT TFenPMosU3::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {
            if (LOWORD(wp) == Valider) {
                ValiderClick();
            } else if (LOWORD(wp) == Quitter) {
                QuitterClick();
            }
        }
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        // Both the sender and the code are checked before lp is read as the larger
        // SelectCellNotify.
        if (header->idFrom == DBGrid2 && header->code == StringGrid::kSelectCell) {
            const auto* cell = reinterpret_cast<const StringGrid::SelectCellNotify*>(lp);
            // Row 4 of the grid selects record 5, the inverse of the shift in FormShow.
            editorCompanions().NumEnreg = cell->row + 1;
        }
        return 0;
    }
    case WM_CLOSE:
        // Closed by the system (it has no close button): a cancelled choice,
        // never a confirmation left over from an earlier opening.
        QuitterClick();
        return 0;
    case WM_HELP:
        requestHostHelp(help::kModelPicker);
        return TRUE;
    default:
        return PluginWindow::onMessage(msg, wp, lp);
    }
}

} // namespace tarvex
