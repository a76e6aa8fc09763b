// Prints the name and size of the first sheet of a spreadsheet file: "<name>: <rows> x <columns>".
#include <zarnik/core/Version.h>
#include <zarnik/spreadsheet/Spreadsheet.h>

#include <exception>
#include <iostream>

// Reads the file named by the sole argument, then exits with 0 on success, 1 on a standard
// exception or 2 on wrong usage.
int main(int argc, char* argv[]) {
    // Checked at compile time: 0.2 and later 0.x headers pass, 1.0 does not.
    static_assert(ZARNIK_VERSION_MAJOR == 0 && ZARNIK_VERSION_MINOR >= 2);
    if (argc != 2) {
        std::cerr << "usage: first-sheet-size FILE\n";
        return 2;
    }
    try {
        zarnik::spreadsheet::Spreadsheet spreadsheet(argv[1]);
        spreadsheet.readSync();
        // Must come before front() below, which is undefined on an empty container.
        if (spreadsheet.isEmpty()) {
            std::cout << "no sheets\n";
            return 0;
        }
        const auto& sheet = spreadsheet.getFirstSheet();
        std::cout << spreadsheet.getSheets().front() << ": " << sheet.rowCount() << " x "
                  << sheet.getColumnCount() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "first-sheet-size: " << error.what() << "\n";
        return 1;
    }
}
