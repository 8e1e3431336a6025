/*
 * Keeps three small catalogs as tables in code and writes one to disk as a full set of files:
 * entries, format, memos, macros, report formats and indexes. The tables are built on first use,
 * checked against the limits of the file formats and handed out by reference. Writing checks the
 * catalog again before it deletes anything, then puts down the entry file's header and the line
 * definitions, which the later steps read back. Entries follow, then memos and macros, and the
 * sort and the indexes come after them because their keys are taken from the stored entries. A
 * table that breaks a rule throws std::logic_error, while a file that cannot be deleted raises a
 * runtime failure.
 */
#include "tools/sample_catalogs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "dbase/dbase_kit.h"
#include "index/index.h"
#include "index/sort_engine.h"
#include "macro/macros.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "report/report_format.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "store/memo_file.h"

namespace zeb::samples {

namespace {

// A memo line that ends a paragraph carries character 255 as its last one,
// as the memo editor stores it.
std::string Para(std::string text) { return text + '\xFF'; }

SampleCatalog MailingList() {
  SampleCatalog c;
  c.stem = "MAILLIST";
  c.lines = {
      {"LAST NAME", 20, 3}, {"FIRST NAME", 15, 2}, {"COMPANY", 30, 2},   {"STREET", 30, 2},
      {"CITY", 20, 2},      {"STATE", 2, 2},       {"ZIP CODE", 10, 2},  {"PHONE", 14, 2},
      {"CATEGORY", 12, 2},  {"DUES PAID", 8, 4},   {"LAST CONTACT", 10, 2},
  };
  // Texts are matched to lines by position, so a blank line needs an empty string to hold its
  // place; without it the street would land in COMPANY.
  c.entries = {
      {"Abernathy", "Clara", "Willow Creek Florists", "118 Maple Avenue", "Springfield", "IL", "62704",
       "(217) 555-0101", "SPONSOR", "150.00", "03/14/2024"},
      {"Baptiste", "Henri", "", "42 Orchard Lane", "Portland", "OR", "97214", "(503) 555-0117", "MEMBER", "25.00",
       "01/09/2024"},
      {"Castellano", "Rosa", "Castellano Bakery", "9 Harbor Street", "Gloucester", "MA", "01930", "(978) 555-0123",
       "MEMBER", "25.00", "02/21/2024"},
      {"Dunmore", "Peter", "", "2207 Birch Road", "Madison", "WI", "53711", "(608) 555-0139", "BOARD", "40.00",
       "04/02/2024"},
      {"Eriksen", "Ingrid", "Northwind Travel", "350 Lakeview Drive", "Duluth", "MN", "55802", "(218) 555-0145",
       "MEMBER", "25.00", "11/30/2023"},
      {"Fairweather", "Thomas", "", "77 Chestnut Court", "Asheville", "NC", "28801", "(828) 555-0152", "VOLUNTEER",
       "0.00", "03/28/2024"},
      {"Gallagher", "Maeve", "Gallagher & Sons Hardware", "1400 Main Street", "Burlington", "VT", "05401",
       "(802) 555-0168", "SPONSOR", "200.00", "02/05/2024"},
      {"Hollis", "Desmond", "", "16 Quarry Hill Road", "Bozeman", "MT", "59715", "(406) 555-0174", "MEMBER",
       "25.00", "12/12/2023"},
      {"Iwasaki", "Naomi", "Sunrise Tea House", "581 Cedar Street", "Sacramento", "CA", "95814", "(916) 555-0181",
       "MEMBER", "25.00", "01/26/2024"},
      {"Jablonski", "Walter", "", "3 Old Mill Way", "Lancaster", "PA", "17602", "(717) 555-0196", "BOARD", "40.00",
       "04/02/2024"},
      {"Kowalczyk", "Anna", "", "804 Prairie Avenue", "Lincoln", "NE", "68508", "(402) 555-0107", "VOLUNTEER",
       "0.00", "03/03/2024"},
      {"Lindqvist", "Oskar", "Lindqvist Woodworks", "260 Pine Ridge Road", "Bend", "OR", "97701", "(541) 555-0133",
       "MEMBER", "25.00", "10/17/2023"},
  };
  // The number is the entry's place in the table above, counted from 1: 4 is Dunmore and 7 is
  // Gallagher. Inserting an entry before them moves the memos to other people. An empty string
  // makes a blank row between paragraphs.
  c.memos = {
      {4,
       {"Board member since 2021; keeps the minutes of the monthly meeting.",
        Para("Prefers letters to telephone calls."), "",
        Para("Offered his garage for the spring plant sale.")}},
      {7,
       {"Sponsors the summer newsletter. Send two copies of every issue",
        Para("to the shop, one for the counter and one for the office."), "",
        Para("Renewal due in February; invoice to the company address.")}},
  };
  // Slot number and text; the slots need not be consecutive. The blank at the end of slot 11 is
  // part of its text.
  c.macros = {
      {1, "MEMBER"},       {2, "SPONSOR"}, {3, "VOLUNTEER"}, {4, "BOARD"},
      {5, "25.00"},        {6, "40.00"},   {11, "Apartment "}, {13, "Springfield"},
      {22, "(555) 555-0100"},
  };
  // An address label of six printed rows: name, company, street, city with
  // state and ZIP code, and two empty rows to the next label.
  c.report = {"MAILLIST",
              6,
              {{2, 1, 1, 15}, {1, 1, 17, 20}, {3, 2, 1, 30}, {4, 3, 1, 30}, {5, 4, 1, 20}, {6, 4, 22, 2},
               {7, 4, 25, 10}}};
  return c;
}

// The invented books after the first dozen: each author with four titles,
// titles and particulars drawn in a fixed order from small tables, so that
// the catalog reads like a real shelf and regenerates identically.
void AddInventedBooks(std::vector<std::vector<std::string>>& entries) {
  struct Author {
    const char* name;
    const char* subject;
  };
  // There are 47 authors, so four rounds add 188 books, and with the 12 written out in Books the
  // catalog holds 200 entries. Adding, removing or moving an author changes the titles and
  // particulars of other books too, since the formulas below use both the position here and the
  // running book number.
  static const Author kAuthors[] = {
      {"Ashcombe, Eleanor", "Fiction"},       {"Brannigan, Hugh", "History"},
      {"Carraway, Judith", "Gardening"},      {"Delacroix, Paul", "Art"},
      {"Ellsworth, Margaret", "Fiction"},     {"Fenwick, Arthur", "Travel"},
      {"Garland, Rose", "Cookery"},           {"Halloran, James", "History"},
      {"Ingram, Sylvia", "Poetry"},           {"Jessup, Caleb", "Nature"},
      {"Kincaid, Fiona", "Mystery"},          {"Langford, Edmund", "Science"},
      {"Merriweather, Alice", "Children"},    {"Northcott, Simon", "Biography"},
      {"Oakley, Harriet", "Mystery"},         {"Pembroke, Lionel", "History"},
      {"Quinlan, Deirdre", "Fiction"},        {"Radcliffe, Owen", "Travel"},
      {"Sinclair, Beatrice", "Poetry"},       {"Thornbury, Giles", "Science"},
      {"Underwood, Clare", "Gardening"},      {"Vance, Isadora", "Art"},
      {"Whitlock, Ambrose", "Adventure"},     {"Yardley, Constance", "Cookery"},
      {"Abbott, Miriam", "Children"},         {"Blackwood, Tobias", "Mystery"},
      {"Cromwell, Agnes", "Biography"},       {"Drummond, Felix", "Adventure"},
      {"Everett, Lucy", "Nature"},            {"Fairfax, Gideon", "Science fiction"},
      {"Grantham, Ivy", "Fiction"},           {"Holloway, Rupert", "History"},
      {"Irving, Matilda", "Poetry"},          {"Kendrick, Nathaniel", "Science"},
      {"Lockwood, Esther", "Mystery"},        {"Marchbanks, Roland", "Travel"},
      {"Nightingale, Cora", "Nature"},        {"Osborne, Percival", "Science fiction"},
      {"Prescott, Winifred", "Children"},     {"Rutherford, Basil", "Biography"},
      {"Stanhope, Lydia", "Fiction"},         {"Tremaine, Jasper", "Adventure"},
      {"Waverley, Hazel", "Gardening"},       {"Ainsworth, Conrad", "Art"},
      {"Bellamy, Nora", "Cookery"},           {"Calloway, Warren", "Science fiction"},
      {"Darrow, Evelyn", "Mystery"},
  };
  // The index used below, (3n + a) mod 4, comes to the round number while there are 47 authors: n
  // is 47 * round + a, which leaves 141 * round + 4a. The books of the second round therefore
  // begin with A or An and the others with The.
  static const char* const kFirst[] = {"The", "A", "The", "The"};
  // The 18 adjectives are taken in steps of 7. As 7 and 18 share no factor, 18 books in a row use
  // each adjective once; a table length divisible by 7 would leave some unused.
  static const char* const kAdjectives[] = {"Silent", "Amber", "Hidden", "Winter", "Crooked", "Distant", "Golden",
                                            "Lost",   "Quiet", "Northern", "Scarlet", "Broken", "Long", "Wild",
                                            "Last",   "Hollow", "Bright",  "Old"};
  static const char* const kNouns[] = {"Orchard",  "Lighthouse", "River",   "Garden",  "Harbor",   "Meadow",
                                       "Bridge",   "Kingdom",    "Letters", "Voyage",  "Mill",     "Country",
                                       "Shore",    "Season",     "Road",    "Valley",  "Chronicle", "House",
                                       "Forest",   "Island",     "Mountain", "Window", "Journey"};
  // Empty strings, here and in the notes, make a title without a tail and a book without a note
  // more frequent.
  static const char* const kTails[] = {"",
                                       "",
                                       " of Ashford",
                                       ": A Memoir",
                                       " and Other Stories",
                                       " at Dawn",
                                       "",
                                       " in Autumn",
                                       ": A Guide for Beginners",
                                       " Revisited"};
  static const char* const kPublishers[] = {"Meridian Classics", "Lantern House",    "Old Harbor Press",
                                            "Quayside Books",    "Fernhill & Grey",  "Bramble Press",
                                            "Northgate Publishing", "Riverbend Books"};
  static const char* const kConditions[] = {"Good", "Very good", "Fair", "New", "Worn", "Good"};
  static const char* const kNotes[] = {"", "", "", "Signed by the author", "", "First edition", "",
                                       "Book club choice", "", "Donated by a member", "", "Pencil notes inside"};
  int k = 0;
  for (int round = 0; round < 4; ++round) {
    // The book number k runs on through the rounds from 0 to 187 while the author's position
    // starts again, which is what gives an author different titles in each round.
    for (size_t a = 0; a < std::size(kAuthors); ++a, ++k) {
      const size_t n = static_cast<size_t>(k);
      // Book 0 shows the whole scheme: adjective 3 is Winter, article 0 The, noun 0 Orchard and
      // tail 1 empty, giving "The Winter Orchard" of 1921 with 96 pages at 4.95 on shelf E-10.
      const std::string adjective = kAdjectives[(n * 7 + 3) % std::size(kAdjectives)];
      std::string article = kFirst[(n * 3 + a) % std::size(kFirst)];
      // Amber and Old are the adjectives that begin with a vowel. Book 64, in the second round,
      // draws A and Amber and becomes "An Amber Letters: A Memoir".
      if (article == "A" && std::string_view("AEIOU").find(adjective[0]) != std::string_view::npos) article = "An";
      // The longest title these tables can form is "The Northern Lighthouse: A Guide for
      // Beginners" with 46 characters, inside the 50 of the TITLE line. A longer word or tail must
      // keep within that, or CheckCatalog throws.
      std::string title = article + " " + adjective + " " +
                          kNouns[(n * 11 + a * 5 + static_cast<size_t>(round)) % std::size(kNouns)] +
                          kTails[(n * 13 + 1) % std::size(kTails)];
      const std::string subject = kAuthors[a].subject;
      // Years run from 1921 to 2023, four digits as the YEAR line requires; pages run from 96 to
      // 715.
      const int year = 1921 + static_cast<int>((a * 17 + n * 29) % 103);
      const int pages = 96 + static_cast<int>((n * 137 + a * 41) % 620);
      // Prices are counted in whole cents, from 495 to 2894, so no rounding enters the text. The
      // two digits after the point are written one by one, so that 1905 would give 19.05 and not
      // 19.5.
      const int cents = 495 + static_cast<int>((n * 250 + a * 175) % 2400);
      const std::string price = std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
                                std::to_string(cents % 10);
      // The letter A to F comes from the character code of the subject's first letter: F is 70, 70
      // mod 6 is 4, so Fiction stands on E. Subjects with the same first letter share a shelf
      // letter. The number lies between 10 and 21.
      const std::string shelf = std::string(1, static_cast<char>('A' + subject[0] % 6)) + "-" +
                                std::to_string(10 + static_cast<int>((a + n) % 12));
      // The order must match the first ten lines that Books defines, from TITLE to NOTES. The
      // picture text is left out, and WriteSampleCatalog fills a missing text with blanks.
      entries.push_back({title, kAuthors[a].name, std::to_string(year),
                         kPublishers[(n * 5 + a) % std::size(kPublishers)], subject, shelf,
                         std::to_string(pages), price, kConditions[(n + a) % std::size(kConditions)],
                         kNotes[(n * 7) % std::size(kNotes)]});
    }
  }
}

SampleCatalog Books() {
  SampleCatalog c;
  c.stem = "BOOKS";
  c.lines = {
      {"TITLE", 50, 3},   {"AUTHOR", 30, 3}, {"YEAR", 4, 2},  {"PUBLISHER", 24, 2},  {"SUBJECT", 16, 2},
      {"SHELF", 6, 2},    {"PAGES", 5, 4},   {"PRICE", 8, 4}, {"CONDITION", 10, 2}, {"NOTES", 40, 2},
  };
  c.entries = {
      {"Pride and Prejudice", "Austen, Jane", "1813", "Meridian Classics", "Fiction", "A-01", "432", "8.95", "Good",
       ""},
      {"Moby-Dick; or, The Whale", "Melville, Herman", "1851", "Quayside Books", "Fiction", "A-02", "635", "12.50",
       "Fair", "Spine repaired with tape"},
      {"The Adventures of Tom Sawyer", "Twain, Mark", "1876", "Lantern House", "Fiction", "A-03", "274", "6.99",
       "Very good", ""},
      {"Great Expectations", "Dickens, Charles", "1861", "Meridian Classics", "Fiction", "A-01", "505", "9.95",
       "Good", "Reading group, autumn"},
      {"Frankenstein; or, The Modern Prometheus", "Shelley, Mary", "1818", "Old Harbor Press", "Fiction", "A-04",
       "280", "7.50", "New", ""},
      {"Walden; or, Life in the Woods", "Thoreau, Henry David", "1854", "Lantern House", "Nature", "B-01", "352",
       "10.00", "Good", "Gift from the garden club"},
      {"The Time Machine", "Wells, H. G.", "1895", "Quayside Books", "Science fiction", "A-05", "118", "4.95",
       "Very good", ""},
      {"Treasure Island", "Stevenson, Robert Louis", "1883", "Old Harbor Press", "Adventure", "A-03", "292", "6.50",
       "Worn", "Illustrated edition"},
      {"Little Women", "Alcott, Louisa May", "1868", "Meridian Classics", "Fiction", "A-02", "759", "11.25", "Good",
       ""},
      {"On the Origin of Species", "Darwin, Charles", "1859", "Lantern House", "Science", "B-02", "502", "14.00",
       "Fair", "Lent out, see memo"},
      {"Dracula", "Stoker, Bram", "1897", "Quayside Books", "Fiction", "A-04", "418", "8.00", "Good", ""},
      {"The Count of Monte Cristo", "Dumas, Alexandre", "1844", "Old Harbor Press", "Adventure", "A-05", "1276",
       "15.95", "Very good", "Unabridged translation"},
  };
  // Entry 2 is Moby-Dick and entry 10 On the Origin of Species. Both are among the books written
  // out above, so the invented ones do not affect the numbers.
  c.memos = {
      {2,
       {"Bought at the church book sale. The spine came loose in chapter",
        Para("forty-two and was mended with cloth tape."), "",
        Para("Worth replacing with a hardcover copy one day.")}},
      {10,
       {Para("Lent to the science teacher at the high school on March 4."),
        Para("Ask for it back before the summer holidays.")}},
  };
  c.macros = {
      {1, "Fiction"},           {2, "Adventure"},     {3, "Science"},       {4, "Very good"},
      {5, "Good"},              {6, "Fair"},          {11, "Meridian Classics"}, {12, "Lantern House"},
      {23, "Old Harbor Press"}, {25, "Quayside Books"},
  };
  // Appends behind the first dozen, so the memo numbers above and the cover positions below keep
  // pointing at the same books.
  AddInventedBooks(c.entries);
  // One row per book: title, author, year and price across 72 columns.
  c.report = {"BOOKS", 1, {{1, 1, 1, 34}, {2, 1, 36, 22}, {3, 1, 59, 4}, {8, 1, 64, 8}}};
  // Line 21 names a book's cover picture (the picture command shows it);
  // the lines between do not exist. A few books have a cover, drawn by
  // tools/make_covers.py into data/samples.
  for (int unused = 11; unused <= 20; ++unused) c.lines.push_back({"", 0, 2});
  // Twelve characters are just enough for a name of eight, a point and three, such as
  // MOBYDICK.PNG. The ten lines before it have width 0, which CheckCatalog accepts only with an
  // empty title.
  c.lines.push_back({"PICTURE", 12, 2});
  const std::pair<size_t, const char*> covers[] = {
      {0, "PRIDE.PCX"}, {1, "MOBYDICK.PNG"}, {6, "TIMEMACH.PNG"}, {7, "TREASURE.PCX"}};
  // The positions here count from 0, unlike those of the memos: 6 is The Time Machine, the seventh
  // book.
  for (const auto& [entry, picture] : covers) {
    c.entries[entry].resize(c.lines.size());
    c.entries[entry].back() = picture;
  }
  // A shelf label of six rows, four printed: title, author, publisher
  // with year, shelf with subject; two empty rows to the next label.
  c.moreReports = {{"BOOKLBL",
                    6,
                    {{1, 1, 1, 40}, {2, 2, 1, 30}, {4, 3, 1, 24}, {3, 3, 26, 4}, {6, 4, 1, 6}, {5, 4, 8, 16}}}};
  // The numbers are lines, most important first. The other two catalogs set no levels, so
  // SortAndIndex builds no chain for them.
  c.sortLevels = {2, 1};  // author, then title
  return c;
}

SampleCatalog Office() {
  SampleCatalog c;
  c.stem = "OFFICE";
  c.lines = {
      {"ITEM", 28, 2},      {"CATEGORY", 14, 3},    {"MAKER", 20, 2},     {"MODEL", 14, 2},
      {"SERIAL NUMBER", 14, 2}, {"LOCATION", 18, 2}, {"ASSIGNED TO", 20, 2}, {"PURCHASED", 10, 2},
      {"QUANTITY", 4, 4},   {"VALUE", 9, 4},        {"CONDITION", 10, 2},
  };
  c.entries = {
      {"Desktop computer", "Computer", "Brightline", "BX-400", "BL4-20931", "Room 101", "Accounts", "01/15/2023",
       "1", "899.00", "Good"},
      {"Laser printer", "Computer", "Norvale", "LP-22", "NV22-118", "Room 102", "Shared", "03/02/2022", "1",
       "349.00", "Good"},
      {"Office desk", "Furniture", "Tamarack Furniture", "Oak 60", "", "Room 101", "Accounts", "06/10/2019", "4",
       "1120.00", "Fair"},
      {"Swivel chair", "Furniture", "Tamarack Furniture", "Ergo 3", "", "Room 101", "Accounts", "06/10/2019", "6",
       "894.00", "Good"},
      {"Filing cabinet, 4 drawers", "Furniture", "Kestrel Office", "FC-4", "", "Records room", "Records",
       "09/21/2018", "3", "570.00", "Good"},
      {"Laptop computer", "Computer", "Brightline", "BX-Note 14", "BL14-55120", "Room 204", "Sales", "02/27/2024",
       "2", "2198.00", "New"},
      {"Telephone set", "Telephone", "Norvale", "T-9", "NV9-00417", "Reception", "Front desk", "11/05/2020", "5",
       "325.00", "Good"},
      {"Paper shredder", "Equipment", "Kestrel Office", "SH-12", "KO12-7781", "Records room", "Records",
       "04/18/2021", "1", "189.00", "Worn"},
      {"Projector", "Equipment", "Brightline", "Vista 2", "BLV2-3340", "Meeting room", "Shared", "08/30/2022", "1",
       "640.00", "Good"},
      {"Whiteboard", "Furniture", "Kestrel Office", "WB-180", "", "Meeting room", "Shared", "08/30/2022", "2",
       "210.00", "Good"},
      {"Coffee machine", "Kitchen", "Norvale", "Brew 8", "NV8-2291", "Kitchen", "Shared", "12/01/2021", "1",
       "159.00", "Fair"},
      {"Copy paper, boxes", "Supplies", "Kestrel Office", "A4 80g", "", "Storage room", "Shared", "05/06/2024",
       "10", "325.00", "New"},
  };
  // Entry 1 is the desktop computer and entry 9 the projector, counted from 1 in the table above.
  c.memos = {
      {1,
       {"Warranty runs to January 2026. Service calls through the shop",
        Para("on Station Road; quote the serial number."), "",
        Para("Memory upgraded to 32 GB in March 2024.")}},
      {9,
       {Para("The spare lamp is in the top drawer of the meeting room cabinet."),
        Para("Book the projector on the board by the kitchen door.")}},
  };
  c.macros = {
      {1, "Computer"},     {2, "Furniture"},  {3, "Equipment"},       {4, "Supplies"},
      {5, "Shared"},       {6, "Meeting room"}, {7, "Records room"},  {11, "Accounts"},
      {12, "Brightline"},  {20, "Kestrel Office"}, {22, "Norvale"},
  };
  // Two rows per item: what and where with quantity and value, then maker,
  // model, serial number, who has it and its condition, indented.
  c.report = {"OFFICE",
              2,
              {{1, 1, 1, 28}, {2, 1, 30, 14}, {6, 1, 45, 18}, {9, 1, 64, 4}, {10, 1, 69, 9},
               {3, 2, 3, 20}, {4, 2, 24, 14}, {5, 2, 39, 14}, {7, 2, 54, 14}, {11, 2, 69, 10}}};
  return c;
}

// Turns a broken rule into std::logic_error. The message is put together before the test is looked
// at, even when all is well, so it may only use values that are valid when the test fails.
void Require(bool ok, const std::string& what) {
  if (!ok) throw std::logic_error("sample catalog: " + what);
}

// The report format must load exactly as written: a name the format is
// loaded under unchanged, lengths inside the load's limits (no titles), and
// items that each reserve their cells (column to column + length) without
// meeting another item, as the format editor places them.
void CheckReport(const SampleCatalog& c, const SampleReport& r) {
  const std::string what = c.stem + ": report " + r.name;
  Require(!r.name.empty() && r.name.size() <= 8 && ReportFormatFileStem(r.name) == r.name, what + ": bad name");
  Require(r.rows >= 1 && r.rows <= kMaxReportRows, what + ": report rows");
  // Items and rows count from 1, so both tables have an unused place 0. The row count is checked
  // before it sizes the grid, since a negative one would turn into a huge size.
  std::array<bool, kReportItems + 1> seen{};
  std::vector<std::array<bool, 256>> grid(static_cast<size_t>(r.rows) + 1);
  for (const SamplePlacement& p : r.items) {
    // The number is checked before it indexes the table of items seen.
    Require(p.item >= 1 && p.item <= kReportItems, what + ": item number");
    const auto item = static_cast<size_t>(p.item);
    Require(!seen[item], what + ": item " + std::to_string(p.item) + " placed twice");
    seen[item] = true;
    const bool number = p.item == kEntryNumberItem;
    // The entry number is an item without a line behind it, so it passes here and gets a width of
    // 7 below. For other items this check must come before the lookup of the line's width.
    Require(number || item <= c.lines.size(), what + ": item " + std::to_string(p.item) + " is no line");
    const int width = number ? 7 : c.lines[item - 1].width;
    // An item may take fewer cells than its line is wide: OFFICE places ASSIGNED TO, 20 wide, with
    // length 14. A line of width 0 fails here, since no length fits it.
    Require(p.length >= 1 && p.length <= width, what + ": length of item " + std::to_string(p.item));
    Require(p.row >= 1 && p.row <= r.rows, what + ": row of item " + std::to_string(p.item));
    // Column plus length stays at 254 or below, so the loop cannot leave the 256 cells of a grid
    // row.
    Require(p.column >= 1 && p.column + p.length < 255, what + ": column of item " + std::to_string(p.item));
    // The loop includes the cell just after the text. In MAILLIST the first name at column 1 with
    // length 15 takes columns 1 to 16, so the last name can start at 17 but not at 16.
    for (int col = p.column; col <= p.column + p.length; ++col) {
      bool& cell = grid[static_cast<size_t>(p.row)][static_cast<size_t>(col)];
      Require(!cell, what + ": item " + std::to_string(p.item) + " meets another");
      cell = true;
    }
  }
}

void CheckCatalog(const SampleCatalog& c) {
  Require(!c.stem.empty() && c.stem.find_first_of("123456789. ") == std::string::npos, c.stem + ": bad name");
  // Comes first because WriteSampleCatalog copies the widths into an array with room for
  // kLineCount lines.
  Require(c.lines.size() <= static_cast<size_t>(kLineCount), c.stem + ": too many lines");
  for (const SampleLine& l : c.lines) {
    Require(l.title.size() <= static_cast<size_t>(kTitleWidth), c.stem + ": title " + l.title + " too long");
    // Width 0 marks a number without a line and must have no title. Any other line is at least 2
    // wide, so a width of 1 is refused.
    Require(l.width == 0 ? l.title.empty() : l.width >= 2 && l.width <= kMaxLineWidth, c.stem + ": width of " + l.title);
    Require(l.code >= kCodePlain && l.code <= kCodeIndexedValue, c.stem + ": code of " + l.title);
  }
  for (const auto& e : c.entries) {
    // An entry may have fewer texts than there are lines but not more, as the loop below looks up
    // a line's width for each text.
    Require(e.size() <= c.lines.size(), c.stem + ": an entry with more texts than lines");
    for (size_t k = 0; k < e.size(); ++k)
      Require(e[k].size() <= static_cast<size_t>(c.lines[k].width), c.stem + ": \"" + e[k] + "\" too long");
  }
  for (const auto& [entry, lines] : c.memos) {
    Require(entry >= 1 && entry <= static_cast<int>(c.entries.size()), c.stem + ": memo of a missing entry");
    Require(lines.size() <= static_cast<size_t>(kMemoLineCount), c.stem + ": memo too long");
    // The closing character that Para adds counts towards the width, so a line that ends a
    // paragraph has room for one character less.
    for (const std::string& l : lines)
      Require(l.size() <= static_cast<size_t>(kMemoLineWidth), c.stem + ": memo line too long");
  }
  for (const auto& [slot, text] : c.macros)
    Require(slot >= 1 && slot <= kMacroSlots && text.size() <= static_cast<size_t>(kMacroTextWidth),
            c.stem + ": macro " + text);
  CheckReport(c, c.report);
  for (const SampleReport& r : c.moreReports) CheckReport(c, r);
  for (const int line : c.sortLevels)
    Require(line >= 1 && line <= static_cast<int>(c.lines.size()), c.stem + ": sort level is no line");
  Require(c.sortLevels.empty() || !c.entries.empty(), c.stem + ": a sort without entries");
}

// Passes the original error code on with a message that names the file, so the caller learns which
// old file stood in the way.
void RemoveFile(const FileSystem& fs, const std::string& name) {
  try {
    fs.DeleteFileIfPresent(name);
  } catch (const RuntimeFailure& f) {
    RaiseFailure(f.error(), "cannot replace " + name);
  }
}

// Records 22 to 55 of the format file: the settings a new catalog reads as
// its defaults, and the filler the setup screen writes on leaving.
void WriteFormatSettings(CatalogFormat& format, std::string_view reportName) {
  // The format has one record buffer that every write goes through. Starting from a fresh record
  // keeps bytes of the record before it from being written again under another number.
  auto plain = [&](int record, std::string_view text, int code) {
    format.Record() = FormatRecord{};
    format.Record().SetText(text);
    format.Record().SetCode(code);
    format.WriteFormatRecord(record);
  };
  plain(kRecordReportFormat, reportName, kCodeNameStored);
  format.Record() = FormatRecord{};
  format.Record().SetText("");
  // The number is laid over the start of the record, so it has to follow SetText, which writes
  // into the same record.
  EncodeInt16(0, format.Record().Bytes().data());  // Column Headings OFF
  format.Record().SetCode(0);                      // Dashed Line OFF
  format.WriteFormatRecord(kRecordReportOptions);
  // In records like this one the code field holds the setting itself and the text stays empty.
  plain(kRecordPaperLength, "", 60);
  format.WriteNextFreeMemo(1);  // no memo yet
  format.Record() = FormatRecord{};
  // These values stand for a catalog without sort levels. SortAndIndex reads the record back and
  // replaces values 0 to 2 once a chain exists; value 3 keeps its 0.
  format.Record().SetValue(0, 0);  // no sort chain in force
  format.Record().SetValue(1, 1);
  format.Record().SetValue(2, 1);
  format.Record().SetValue(3, 0);
  format.WriteFormatRecord(kRecordSortState);
  plain(kRecordLockTopLine, "", 0);
  plain(kRecordCase, "", 1);  // searches ignore case
  // Clears all the level records; the sort passes later fill as many as the catalog has levels.
  for (int r = kRecordFirstSortLevel; r <= kRecordLastSortLevel; ++r) plain(r, "", 0);
  plain(kRecordLastSortLevel + 1, "", 0);
  plain(kRecordQuickViewWidth, "", 64);
  format.WriteFiller();
}


// A report format, saved as the format editor saves it: the blank format of
// the catalog's lines with the sample's items placed.
void WriteReport(const FileSystem& fs, const SampleCatalog& c, const SampleReport& r) {
  ReportLines reportLines;
  // The catalog's table counts from 0 and the report's lines from 1, hence the shift by one.
  for (size_t i = 0; i < c.lines.size(); ++i) {
    reportLines.widths[i + 1] = c.lines[i].width;
    reportLines.titles[i + 1] = c.lines[i].title;
  }
  ReportFormat report;
  report.name = r.name;
  MakeBlankFormat(report, reportLines);
  // The sample's rows and items are set after MakeBlankFormat so that they replace what it put
  // there. Items the sample does not list keep the blank format's settings.
  report.rows = r.rows;
  for (const SamplePlacement& p : r.items) {
    ReportItem& item = report.items[static_cast<size_t>(p.item)];
    item.length = p.length;
    item.row = p.row;
    item.column = p.column;
  }
  ReportFormatFile fmt;
  fmt.Open(fs, r.name);
  WriteReportFormat(fmt, report);
  fmt.Close();
}

// Builds a line's index (key expression the line's title, keys of the
// line's key length) with the entries added in `order`, as the index
// screens build one: created empty, the keys gathered and written once.
// Returns the entries in index order.
std::vector<int> BuildIndex(DbaseKit& kit, CatalogStore& store, CatalogFormat& format, const std::string& stem,
                            int line, const std::vector<int>& order) {
  // The title is taken from the format file, not from the sample, so the line definitions must
  // already be written.
  format.ReadFormatRecord(line);
  const std::string title = format.Record().Text();
  const int keyLength = KeyLengthFor(store.LineWidth(line));
  int handle = 0;
  const std::string name = IndexFileName(stem, line);
  int status = kit.CreateIndexForBuilding(handle, name, title, keyLength);
  Require(status == kKitOk, name + ": index open status " + std::to_string(status));
  for (const int n : order) {
    // LineKey takes its text from the entry last read into the store, so each entry is read just
    // before its key is made. On return the store holds the last entry of the order.
    store.ReadEntry(n);
    status = kit.IndexAddKey(handle, LineKey(store, line, keyLength), n);
    Require(status == kKitOk, name + ": index add status " + std::to_string(status));
  }
  std::vector<int> walked;
  std::string key;
  int record = 0;
  // The walk stops at the first status other than kKitOk, whether that is the end of the index or
  // an error. The count below tells them apart: BOOKS must give 200 records, and a walk that broke
  // off gives fewer.
  for (status = kit.IndexMove(handle, key, record, IndexStep::kFirst); status == kKitOk; status = kit.IndexMove(handle, key, record, IndexStep::kNext))
    walked.push_back(record);
  status = kit.IndexClose(handle);
  Require(status == kKitOk, name + ": index close status " + std::to_string(status));
  Require(walked.size() == order.size(), name + ": the index does not hold every entry");
  return walked;
}

// The sort in force, as the sort menu leaves it (blank lines included):
// the sort engine's passes, from the last level to the first, each naming
// its line in the sort level records and building the line's index; the
// chain links the entries in the last pass's order and record 26 holds the
// flag, the last and the first entry. Then every indexed line's index is
// built in entry order, as Make New Indexes builds it.
void SortAndIndex(const FileSystem& fs, const SampleCatalog& c, CatalogStore& store, CatalogFormat& format) {
  DbaseKit kit(fs, [] { return DbfDate{}; });  // only data files carry a date
  const int count = static_cast<int>(c.entries.size());
  if (!c.sortLevels.empty()) {
    std::vector<SortLevel> levels;
    for (const int line : c.sortLevels) {
      // Each level needs its title, which the format file supplies, besides the key length and the
      // index name that BuildIndex would use for the same line.
      format.ReadFormatRecord(line);
      levels.push_back(
          SortLevel{line, KeyLengthFor(store.LineWidth(line)), IndexFileName(c.stem, line), format.Record().Text()});
    }
    // Each pass names its line in the next sort level record.
    struct LevelRecords : SortObserver {
      CatalogFormat& format;
      int failed = 0;
      explicit LevelRecords(CatalogFormat& f) : format(f) {}
      bool PassBegins(int pass, int line) override {
        format.ReadFormatRecord(line);
        // The title is copied because the next read puts another record into the same buffer.
        const std::string title = format.Record().Text();
        // The level records follow the passes, not the levels: BOOKS sorts by title before author,
        // so the title is named in the earlier record. Reading the record first keeps those of its
        // bytes that the text and code do not replace.
        format.ReadFormatRecord(kRecordFirstSortLevel + pass);
        format.Record().SetText(title);
        format.Record().SetCode(2);
        format.WriteFormatRecord(kRecordFirstSortLevel + pass);
        return true;
      }
      void IndexFailed(PassFailure /*failure*/, int status) override { failed = status; }
    } records(format);
    SortEngine engine(fs, kit, store, c.stem);
    // The title pass comes first and the author pass last, so the chain runs by author, and the
    // titles of one author stay in title order. Entries with a blank line are kept in the chain.
    const SortOutcome outcome = engine.Run(levels, BlankKeys::kIncluded, count, records);
    // Checked before the outcome, so that a failed index is reported with its status number and
    // not just as a sort that did not run.
    Require(records.failed == 0, c.stem + ": sort index status " + std::to_string(records.failed));
    Require(outcome == SortOutcome::kSorted, c.stem + ": the sort did not run");
    // The links are written before record 26 says that a chain is in force, so the flag does not
    // point to links that are not there yet.
    engine.WriteLinks(EntryFileWrite::kInPlace);  // no journal: a sample is made anew
    // The passes have used the buffer for other records, so the sort state is read again before it
    // is changed.
    format.ReadFormatRecord(kRecordSortState);
    format.Record().SetValue(0, 1);
    format.Record().SetValue(1, engine.last());
    format.Record().SetValue(2, engine.first());
    format.WriteFormatRecord(kRecordSortState);
  }
  std::vector<int> entryOrder;
  for (int n = 1; n <= count; ++n) entryOrder.push_back(n);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    const int code = c.lines[i].code;
    // A line that was also a sort level gets its index made again here under the same name, so the
    // file that remains has its keys added in entry order, not in the order of a pass. The
    // returned walk is not needed; the checks inside BuildIndex are.
    if (code == kCodeIndexed || code == kCodeIndexedValue)
      (void)BuildIndex(kit, store, format, c.stem, static_cast<int>(i) + 1, entryOrder);
  }
}

}  // namespace

const std::vector<SampleCatalog>& SampleCatalogs() {
  // Built and checked on the first call. If a check throws, the list stays uninitialised and the
  // next call tries again; otherwise references to it are good until the program ends.
  static const std::vector<SampleCatalog> catalogs = [] {
    std::vector<SampleCatalog> v = {MailingList(), Books(), Office()};
    for (const SampleCatalog& c : v) CheckCatalog(c);
    return v;
  }();
  return catalogs;
}

void WriteSampleCatalog(const FileSystem& fs, const SampleCatalog& c) {
  // Comes before the deletions, so a catalog that breaks a rule leaves the existing files alone.
  CheckCatalog(c);
  for (const char* ext : {".DAT", ".SET", ".MEM", ".MCR"}) RemoveFile(fs, c.stem + ext);
  RemoveFile(fs, c.report.name + ".FMT");
  for (const SampleReport& r : c.moreReports) RemoveFile(fs, r.name + ".FMT");
  // Goes through every line, indexed or not, so that an index from an earlier catalog does not
  // outlive a change of the line's code.
  for (size_t i = 0; i < c.lines.size(); ++i) RemoveFile(fs, IndexFileName(c.stem, static_cast<int>(i) + 1) + ".NDX");

  // The entry file's header, as the setup screen writes it.
  std::array<int, kLineCount + 1> widths{};
  int sum = 0;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    widths[i + 1] = c.lines[i].width;
    sum += c.lines[i].width;
  }
  // The widths of BOOKS add up to 205, so its records take 222 bytes unless kHeaderOpenLength is
  // larger. Lines of width 0 add nothing.
  const int recordLength = std::max(kHeaderOpenLength, 17 + sum);
  {
    // The inner block ends this file object's life before the store opens the same file.
    RecordFile dat;
    dat.Open(fs, c.stem + ".DAT", recordLength);
    std::vector<uint8_t> header(static_cast<size_t>(recordLength), 0);
    // The count starts at 0, and the entries are added further down through the store.
    EncodeReal4(0, header.data() + kHeaderCountOffset);
    EncodeHeaderLayout(widths, recordLength, header.data());
    dat.Write(1, header.data());
  }

  // Line definitions: every one of the 21 records gets a code, unused lines
  // keep the setup screen's "LINE n" title.
  CatalogFormat format;
  format.OpenFormatFile(fs, c.stem);
  for (int i = 1; i <= kLineCount; ++i) {
    const bool used = i <= static_cast<int>(c.lines.size()) && c.lines[static_cast<size_t>(i - 1)].width > 0;
    format.Record() = FormatRecord{};
    format.Record().SetText(used ? c.lines[static_cast<size_t>(i - 1)].title : "LINE " + std::to_string(i));
    format.Record().SetCode(used ? c.lines[static_cast<size_t>(i - 1)].code : kCodePlain);
    format.WriteFormatRecord(i);
  }
  WriteFormatSettings(format, c.report.name);

  CatalogStore store;
  // Gets just the stem, so the layout of the entries has to be in the header already.
  store.OpenEntryFile(fs, c.stem);
  for (const auto& texts : c.entries) {
    // One record buffer serves all entries; clearing it keeps the texts of one entry out of the
    // next.
    store.ClearRecord();
    store.SetStatus(kStatusSaved);
    // Every line is written, blank-padded, as the save writes a form: a
    // text the table leaves out is blanks, never the cleared record's zeros.
    for (size_t k = 0; k < c.lines.size(); ++k)
      if (c.lines[k].width > 0) store.SetLineText(static_cast<int>(k) + 1, k < texts.size() ? texts[k] : "");
    store.WriteNewEntry();
  }

  // Memos wait until the entries are stored, because SaveMemo attaches each to an entry by number.
  MemoFile memo;
  memo.OpenMemoFile(fs, c.stem + ".MEM");
  for (const auto& [entry, lines] : c.memos) {
    MemoLines m;
    // A memo has a fixed number of lines, and those the sample does not give are left empty.
    for (size_t k = 0; k < m.size(); ++k) m[k] = k < lines.size() ? lines[k] : "";
    SaveMemo(store, format, memo, entry, m);
  }

  MacroTexts macros;
  // Slots index this table directly, without a shift; CheckCatalog has made sure that they lie
  // within 1 to kMacroSlots.
  for (const auto& [slot, text] : c.macros) macros[static_cast<size_t>(slot)] = text;
  WriteMacroFile(fs, c.stem + ".MCR", macros);

  // Needs all entries on file, since the keys are read back from there, and the line titles and
  // sort records in the format file.
  SortAndIndex(fs, c, store, format);
  WriteReport(fs, c, c.report);
  for (const SampleReport& r : c.moreReports) WriteReport(fs, c, r);
}

}  // namespace zeb::samples
