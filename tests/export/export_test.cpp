// The export writes real .xlsx and .rtf files; an independent reader (openpyxl) reads the
// workbook back cell by cell, and LibreOffice converts both files headless.
#include <gtest/gtest.h>


#include "monitor/export/automation.h"
#include "monitor/export/export.h"
#include "tests/recview/recview_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

// The shell's test -x succeeds, and this returns true, only when the file exists and is
// executable.
bool Have(const char* tool) { return std::system((std::string("test -x ") + tool).c_str()) == 0; }

// Every cell of the first sheet as "A1=text|type" lines, read by openpyxl, and the sheet name.
std::string ReadBack(const std::string& path) {
    // stderr is merged into the output, so a failure to load the workbook shows up in the
    // comparison. The first printed line is the sheet title.
    return CommandOutput("/usr/bin/python3 -c \"import openpyxl,sys\n"
               "wb = openpyxl.load_workbook(sys.argv[1])\n"
               "ws = wb.worksheets[0]\n"
               "print(ws.title)\n"
               "for row in ws.iter_rows():\n"
               "  for c in row:\n"
               "    if c.value is not None: print(f'{c.coordinate}={c.value}|{c.data_type}')\n\" '" +
               path + "' 2>&1");
}

class Export : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // The second call's name looks like a formula; the tests expect it to read back as text,
        // marked with type s.
        Write("Entry.dat", RecordBytes(std::vector{Call("Praha", 2024, 3, 5, 8, 0, 10, 3, 4.5),
                                                   Call("=1+2", 2024, 3, 6, 9, 0, 65, 12, 10)}));
        Write("Entry_A.dat", RecordBytes(std::vector{Call("Archiv", 2023, 1, 2, 10, 0, 5, 1, 1)}));
    }
    // Returns the path from the last SHELLOPEN journal line; substr(10) skips "SHELLOPEN" and its
    // tab.
    std::string Opened() const {
        std::string path;
        for (const auto& line : Journal().lines())
            if (line.rfind("SHELLOPEN\t", 0) == 0) path = line.substr(10);
        return path;
    }
    static TExportRequest Sheet(std::vector<std::string> fields) {
        TExportRequest r;
        r.Fields = std::move(fields);
        return r;
    }
};

TEST_F(Export, SpreadsheetCellsReadBackByAnIndependentReader) {
    // Importing openpyxl prints nothing on success, so any output means the module is missing.
    if (!Have("/usr/bin/python3") || CommandOutput("/usr/bin/python3 -c 'import openpyxl' 2>&1") != "")
        GTEST_SKIP() << "python3-openpyxl missing";
    struct Case {
        const char* name;
        TExportRequest request;
        const char* cells;
    };
    TExportRequest columns = Sheet({"Název připojení", "Impulsy"});
    columns.Captions = true;
    // Row 3 and column 2 put the first caption at B3, and the records follow below it.
    columns.StartRow = 3;
    columns.StartColumn = 2;
    TExportRequest rows = columns;
    // With fields in rows, the layout is transposed: each field fills a row, and the records run
    // to the right starting at column C.
    rows.FieldsInColumns = false;
    rows.SheetName = "Hovory";
    // A field chosen twice yields two identical columns; the durations 10 and 65 appear as 0:10:00
    // and 1:05:00.
    TExportRequest twice = Sheet({"Pořadí", "Pořadí", "Trvání"});
    TExportRequest archive = Sheet({"Název připojení"});
    archive.Table = 1;
    TExportRequest none = Sheet({"Název připojení", "Protelefonováno"});
    none.Captions = true;
    none.Filter = true;
    // A one-day filter set before every record lets no record through, so only the captions are
    // written.
    none.FromDate = none.ToDate = EncodeDate(2020, 1, 1);
    const Case cases[] = {
        {"fields in columns from (3,2)", columns,
         "Export dat z aplikace ZUV\nB3=Název připojení|s\nC3=Impulsy|s\nB4=Praha|s\nC4=3|s\nB5==1+2|s\nC5=12|s\n"},
        {"fields in rows from (3,2)", rows,
         "Hovory\nB3=Název připojení|s\nC3=Praha|s\nD3==1+2|s\nB4=Impulsy|s\nC4=3|s\nD4=12|s\n"},
        {"a field chosen twice", twice, "Export dat z aplikace ZUV\nA1=0|s\nB1=0|s\nC1=0:10:00|s\nA2=1|s\nB2=1|s\nC2=1:05:00|s\n"},
        {"the archive table", archive, "Export dat z aplikace ZUV\nA1=Archiv|s\n"},
        {"no record passes: captions only", none, "Export dat z aplikace ZUV\nA1=Název připojení|s\nB1=Protelefonováno|s\n"},
    };
    for (const Case& c : cases) {
        const std::string path = RunExport(c.request, {});
        ASSERT_FALSE(path.empty()) << c.name;
        EXPECT_EQ(Opened(), path) << c.name;
        EXPECT_EQ(ReadBack(path), c.cells) << c.name;
    }
    // None of the cases shows a warning box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Export, Failures) {
    // With no fields, no file is made and the path is empty.
    EXPECT_EQ(RunExport(Sheet({}), {}), "");
    // Connection fields on a state table: the transfer stops at the first field it lacks.
    Write("Status.dat", RecordBytes(std::vector<StateChangeRecord>{{"Praha", 40000.5, "Připojeno"}}));
    TExportRequest wrong = Sheet({"Stav", "Impulsy"});
    wrong.Table = 2;
    const std::string path = RunExport(wrong, {});
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Upozornění|warning|Nebyla vybrána žádná data pro export...",
                                                 "Upozornění|warning|Problémy při přenosu dat"}));
    if (CommandOutput("/usr/bin/python3 -c 'import openpyxl' 2>&1") == "") {
        EXPECT_EQ(ReadBack(path), "Export dat z aplikace ZUV\nA1=Připojeno|s\n");
    }
    // A window closed during the transfer: nothing more is written after it.
    int calls = 0;
    TExportRequest stopped = Sheet({"Pořadí", "Název připojení"});
    // The callback stops the transfer when it returns false, which happens on its fourth call.
    const std::string partial = RunExport(stopped, [&calls] { return ++calls < 4; });
    EXPECT_EQ(calls, 4);  // twice at the start, once per cell: the second cell was the last
    if (CommandOutput("/usr/bin/python3 -c 'import openpyxl' 2>&1") == "") {
        EXPECT_EQ(ReadBack(partial), "Export dat z aplikace ZUV\nA1=0|s\nB1=Praha|s\n");
    }
}

TEST(Rtf, EscapesAndCzechCharacters) {
    EXPECT_EQ(RtfDocument({"a\\b{c}d", "Čas: ž", ""}),
              "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n"
              "a\\\\b\\{c\\}d\\par\n\\u268?as: \\u382?\\par\n\\par\n}\n");
}

// LibreOffice converts both files without error: the workbook to CSV, the document to text.
TEST_F(Export, LibreOfficeConvertsBothFiles) {
    if (!Have("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui, -writer-nogui) missing";
    TExportRequest sheet = Sheet({"Název připojení", "Protelefonováno"});
    sheet.Captions = true;
    const std::string xlsx = RunExport(sheet, {});
    TExportRequest doc = sheet;
    doc.Spreadsheet = false;
    Write("Entry.dat", RecordBytes(std::vector{Call("{Praha\\Brno}", 2024, 3, 5, 8, 0, 10, 3, 4.5)}));
    const std::string rtf = RunExport(doc, {});
    // LibreOffice gets a private profile and HOME inside the temporary folder, so the run leaves
    // the user's profile untouched.
    const std::string profile = "file://" + (dir / "lo-profile").string();
    const std::string convert = "cd '" + dir.str() + "' && HOME='" + dir.str() +
                                "' timeout 120 /usr/bin/soffice -env:UserInstallation=" + profile +
                                " --headless --convert-to ";
    CommandOutput(convert + "'csv:Text - txt - csv (StarCalc):44,34,76' '" + xlsx + "' >/dev/null 2>&1");  // UTF-8
    CommandOutput(convert + "txt:Text '" + rtf + "' >/dev/null 2>&1");
    // Protelefonováno comes out with a decimal comma, so each value is quoted to keep the comma
    // from separating fields.
    EXPECT_EQ(Read("Export.csv"), "Název připojení,Protelefonováno\nPraha,\"4,50\"\n=1+2,\"10,00\"\n");
    // The text export begins with a UTF-8 byte order mark, and the braces and backslash come back
    // literally, which shows the RTF escaping held.
    EXPECT_EQ(Read("Export.txt"), "\xEF\xBB\xBFNázev připojení: {Praha\\Brno}\nProtelefonováno: 4,50\n\n");
}

}  // namespace
