/*
 * Builds the palette text by walking the model database under the plugin lock, appending one item
 * per record. If the database cannot be opened or the reader is not found, the text keeps just its
 * leading string.
 */
#include "catalogue/catalogue.h"

#include "host/db_library.h"
#include "host/error_numbers.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host/strings.h"

namespace tarvex {

void GetCompo(TextBuffer& out, std::uint16_t langCode) {
    {
        PluginLockGuard lock;
        state().langCode = langCode;
        out.assign(LoadLangStr(text::PMOS));
        auto records = db::open(errors::kGetCompoLoad);
        if (!records) {
            return;
        }
        auto reader = db::TextReader::find(errors::kGetCompoRead);
        if (!reader) {
            return; // the database stays open, as after a failed read
        }
        // Records count from 1, so the last one is *records itself.
        for (std::int32_t r = 1; r <= *records; ++r) {
            out.append(L"I");
            out.append(reader->read(r, db::kTextField1));
            out.append(L";");
        }
    }
    db::close(errors::kGetCompoClose);
}

} // namespace tarvex
