// TFenPMosU3, the model picker: lists the models of the database (name and
// description) and lets the user pick one, either to import its physical
// values into the editor's value set or, with ModeExport on, to write the
// editor's values into it and save the database.
#pragma once

#include "editor/plugin_window.h"
#include "editor/string_grid.h"

namespace tarvex {

class TFenPMosU3 : public PluginWindow {
  public:
    enum ControlId : int { DBGrid2 = 301, Valider = 302, Quitter = 303 };
    static constexpr const wchar_t* kClassName = L"TFenPMosU3";

    explicit TFenPMosU3(HWND owner);

    // Creates the window and its controls, hidden; false when it cannot.
    bool create();

    // Shows the window (FormShow runs first) and returns once it has closed.
    void ShowModal();

    // The window shown without the modal loop; it answers messages from the
    // caller's own message handling. False when it could not be created.
    bool open();
    bool closed() const { return closed_; }

  protected:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    void FormShow();
    void ValiderClick();
    void QuitterClick();
    void close() { closed_ = true; }

    HWND owner_;
    StringGrid grid_;
    bool created_ = false;
    bool closed_ = false;
};

} // namespace tarvex
