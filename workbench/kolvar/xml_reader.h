// Reads the database file into memory. The file is UTF-8 XML:
//   <DBMos>
//     <model>
//       <name>TVN10</name>
//       <description>N-channel enhancement ...</description>
//       <field n="0">1</field>
//       ...
//     </model>
//   </DBMos>
// Any other element, an attribute other than n, text where none belongs,
// a field number outside 0..kMaxFieldIndex, a field given twice or a value
// that is not a number is refused with its line and column. Comments and
// processing instructions are read over; document type definitions are
// refused.
#pragma once

#include "database.h"

#include <string>

namespace kolvar {

// On failure `problem` says what went wrong, naming the file, e.g.
// "cannot open C:\db\DBMos.xml: file not found" or
// "cannot read C:\db\DBMos.xml: line 4, column 7: unexpected element <feld>".
bool readDatabaseFile(const std::wstring& path, Database& database, std::wstring& problem);

} // namespace kolvar
