/*
 * Builds the compiler's fixed data and the routines that fill its tables. The data are the keyword
 * list the scanner searches, the message for each error number (with a build-time check of their
 * order), the table names used in the stop message, and the standard identifiers entered at the
 * start of a compile. The append routines check capacity before writing and report a full table
 * through Report; storeReal reuses an equal constant instead of adding one. searchBlock walks one
 * block's chain of identifiers backwards, with entry 0 as a sentinel, so enterStandardIdentifiers
 * must run first, and every search overwrites entry 0's name.
 */
#include "compiler/tables.h"

#include "compiler/report.h"

namespace compiler {

using enum Symbol;
using enum Error;

// Kept in ascending order of the padded names, so "DO" comes before "DOWNTO" because the blank
// padding sorts below any letter. COBEGIN and COEND map to the same symbols as BEGIN and END, and
// the statement compiler tells COBEGIN apart by the name the scanner keeps. The count of 29 must
// match both the entries and the declaration in the header.
const std::array<Keyword, 29> keywordTable{{
    {makeName("AND"), AndSym},         {makeName("ARRAY"), ArraySym},
    {makeName("BEGIN"), BeginSym},     {makeName("CASE"), CaseSym},
    {makeName("COBEGIN"), BeginSym},   {makeName("COEND"), EndSym},
    {makeName("CONST"), ConstSym},     {makeName("DIV"), IntDiv},
    {makeName("DO"), DoSym},           {makeName("DOWNTO"), DowntoSym},
    {makeName("ELSE"), ElseSym},       {makeName("END"), EndSym},
    {makeName("FOR"), ForSym},         {makeName("FUNCTION"), FunctionSym},
    {makeName("IF"), IfSym},           {makeName("MOD"), IntMod},
    {makeName("NOT"), NotSym},         {makeName("OF"), OfSym},
    {makeName("OR"), OrSym},           {makeName("PROCEDURE"), ProcedureSym},
    {makeName("PROGRAM"), ProgramSym}, {makeName("RECORD"), RecordSym},
    {makeName("REPEAT"), RepeatSym},   {makeName("THEN"), ThenSym},
    {makeName("TO"), ToSym},           {makeName("TYPE"), TypeSym},
    {makeName("UNTIL"), UntilSym},     {makeName("VAR"), VarSym},
    {makeName("WHILE"), WhileSym},
}};

// The entries must follow the order of Error, and the check below enforces this at build time. The
// text is printed exactly as it stands here, so blanks inside the quotes are part of the message.
constexpr std::array<Message, kMessageCount> messageTable{{
    {UndefinedIdentifier, "UNDEFINED IDENTIFIER"},
    {MultipleDefinition, "MULTIPLE DEFINITION OF THIS IDENTIFIER"},
    {ExpectedIdentifier, "EXPECTED AN IDENTIFIER"},
    {ExpectedProgram, "PROGRAM MUST BEGIN WITH \"PROGRAM\""},
    {ExpectedRightParen, "EXPECTED CLOSING PARENTHESIS \")\""},
    {ExpectedColon, "EXPECTED A COLON \":\""},
    {IncorrectSymbol, "INCORRECTLY USED SYMBOL"},
    {ExpectedIdentifierOrVar, "EXPECTED IDENTIFIER OR THE SYMBOL \"VAR\""},
    {ExpectedOf, "EXPECTED THE SYMBOL \"OF\""},
    {ExpectedLeftParen, "EXPECTED AN OPENING PARENTHESIS \"(\""},
    {ExpectedTypeStart, "EXPECTED IDENTIFER, \"ARRAY\" OR \"RECORD\""},
    {ExpectedLeftBracket, "EXPECTED AN OPENING BRACKET \"[\""},
    {ExpectedRightBracket, "EXPECTED A CLOSING BRACKET \"]\""},
    {ExpectedRange, "EXPECTED \"..\" WITHOUT INTERVENING BLANKS"},
    {ExpectedSemicolon, "EXPECTED A SEMICOLON \";\""},
    {BadResultType, "BAD RESULT TYPE FOR A FUNCTION"},
    {ExpectedEqualSign, "EXPECTED AN EQUAL SIGN \"=\""},
    {ExpectedBooleanExpression, "EXPECTED BOOLEAN EXPRESSION "},
    {WrongControlType, "CONTROL VARIABLE OF THE WRONG TYPE"},
    {UnmatchedTypes, "MUST BE MATCHING TYPES"},
    {OutputRequired, "\"OUTPUT\" IS REQUIRED IN PROGRAM HEADING"},
    {NumberTooLarge, "THE NUMBER IS TOO LARGE"},
    {ExpectedPeriod, "EXPECT PERIOD \".\", CHECK BEGIN-END PAIRS"},
    {BadCaseType, "BAD TYPE FOR A CASE STATEMENT"},
    {IllegalCharacter, "ILLEGAL CHARACTER"},
    {IllegalConstant, "ILLEGAL CONSTANT OR CONSTANT IDENTIFIER"},
    {IllegalSubscript, "ILLEGAL ARRAY SUBSCRIPT (CHECK TYPE)"},
    {IllegalBounds, "ILLEGAL BOUNDS FOR AN ARRAY INDEX"},
    {IndexedNotArray, "INDEXED VARIABLE MUST BE AN ARRAY"},
    {ExpectedTypeIdentifier, "EXPECTED A TYPE IDENFIFIER"},
    {UndefinedType, "UNDEFINED TYPE"},
    {SelectorNotRecord, "VAR WITH FIELD SELECTOR MUST BE RECORD"},
    {ExpectedBoolean, "EXPECTED TYPE \"BOOLEAN\""},
    {IllegalArithmeticType, "ILLEGAL TYPE FOR ARITHMETIC EXPRESSION"},
    {ExpectedIntegerForDivMod, "EXPECTED INTEGER FOR \"DIV\" OR \"MOD\""},
    {IncompatibleComparison, "INCOMPATIBLE TYPES FOR COMPARISON"},
    {ParameterTypesDiffer, "PARAMETER TYPES DO NOT MATCH"},
    {ExpectedVariable, "EXPECTED A VARIABLE"},
    {EmptyString, "A STRING MUST HAVE ONE OR MORE CHAR"},
    {ParameterCountDiffers, "NUMBER OF PARAMETERS DO NOT MATCH"},
    {InvalidTeamAlly, "INVALID \"TeamAlly\" NAME FORMAT"},
    {IllegalWriteParameters, "ILLEGAL PARAMETERS TO \"WRITE\""},
    {ExpectedRealParameter, "PARAMETER MUST BE OF TYPE \"REAL\""},
    {ExpectedIntegerParameter, "PARAMETER MUST BE OF TYPE \"INTEGER\""},
    {ExpectedVariableOrConstant, "EXPECTED VARIABLE OR CONSTANT"},
    {ExpectedVariableOrProcedure, "EXPECTED A VARIABLE OR PROCEDURE"},
    {AssignmentTypesDiffer, "TYPES MUST MATCH IN AN ASSIGNMENT"},
    {CaseLabelType, "CASE LABEL NOT SAME TYPE AS CASE CLAUSE"},
    {StandardArgumentType, "ARGUMENT TO STD. FUNCTION OF WRONG TYPE"},
    {TooMuchStorage, "THE PROGRAM REQUIRES TOO MUCH STORAGE"},
    {IllegalConstantSymbol, "ILLEGAL SYMBOL FOR A CONSTANT"},
    {ExpectedBecomes, "EXPECTED BECOMES \":=\""},
    {ExpectedThen, "EXPECTED \"THEN\""},
    {ExpectedUntil, "EXPECTED \"UNTIL\""},
    {ExpectedDo, "EXPECTED \"DO\""},
    {ExpectedToOrDownto, "EXPECTED \"TO\" OR \"DOWNTO\""},
    {ExpectedBegin, "EXPECTED \"BEGIN\""},
    {ExpectedEnd, "EXPECTED \"END\""},
    {ExpectedFactor, "EXPECTED ID, CONST, \"NOT\" OR \"(\""},
    {InputRequired, "\"INPUT\"  IS REQUIRED IN PROGRAM HEADING"},
    {ControlCharacter, "CONTROL CHARACTER PRESENT IN SOURCE "},
}};

// Each message stands at its own number.
static_assert([] {
    // The lambda runs at compile time, so inserting an entry out of place, or adding an Error
    // without its message, stops the build instead of printing the wrong text.
    for (int n = 0; n < kMessageCount; ++n) {
        if (number(messageTable[static_cast<std::size_t>(n)].error) != n) {
            return false;
        }
    }
    return true;
}());

// The table is indexed by the TableId value, which starts at 1, so slot 0 is never read for a
// valid id; for example, Code is 6 and gives "CODE".
std::string_view tableName(TableId table) {
    constexpr std::array<std::string_view, 8> names{
        "", "IDENTIFIER", "PROCEDURES", "REALS", "ARRAYS", "LEVELS", "CODE", "STRINGS"};
    return names[static_cast<std::size_t>(table)];
}

namespace {

// The number becomes the entry's address. It is the value for FALSE (0) and TRUE (1), the
// StdFunction number for functions, the procedure number that standardProcedure receives for
// procedures, and 1 for the type names. Names longer than ten characters are written as their
// first ten, the part makeName keeps.
struct StandardIdent {
    std::string_view name;
    IdentKind kind;
    TypeCode type;
    int number;
};

using enum IdentKind;
using enum TypeCode;

// Entries 1 to 94, in table order. Functions 1 and 3 (the real variants of ABS and SQR) are
// chosen at the call and have no entry.
constexpr std::array<StandardIdent, 94> standardIdents{{
    {"FALSE", ConstantKind, BoolType, 0},
    {"TRUE", ConstantKind, BoolType, 1},
    {"REAL", TypeKind, RealType, 1},
    {"CHAR", TypeKind, CharType, 1},
    {"BOOLEAN", TypeKind, BoolType, 1},
    {"INTEGER", TypeKind, IntType, 1},
    {"ABS", FunctionKind, RealType, 0},
    {"SQR", FunctionKind, RealType, 2},
    {"ODD", FunctionKind, BoolType, 4},
    {"CHR", FunctionKind, CharType, 5},
    {"ORD", FunctionKind, IntType, 6},
    {"SUCC", FunctionKind, IntType, 7},
    {"PRED", FunctionKind, IntType, 8},
    {"ROUND", FunctionKind, IntType, 9},
    {"TRUNC", FunctionKind, IntType, 10},
    {"SIN", FunctionKind, RealType, 11},
    {"COS", FunctionKind, RealType, 12},
    {"EXP", FunctionKind, RealType, 13},
    {"LN", FunctionKind, RealType, 14},
    {"SQRT", FunctionKind, RealType, 15},
    {"ARCTAN", FunctionKind, RealType, 16},
    {"EOF", FunctionKind, BoolType, 17},
    {"EOLN", FunctionKind, BoolType, 18},
    {"RANDOM", FunctionKind, IntType, 19},
    {"NOTHING", FunctionKind, IntType, 20},
    {"DISTANCE", FunctionKind, IntType, 21},
    {"LOC_X", FunctionKind, IntType, 22},
    {"LOC_Y", FunctionKind, IntType, 23},
    {"SPEED", FunctionKind, IntType, 24},
    {"DAMAGE", FunctionKind, IntType, 25},
    {"TIME", FunctionKind, IntType, 26},
    {"FUEL", FunctionKind, IntType, 27},
    {"ENEMY", FunctionKind, IntType, 28},
    {"ALLY", FunctionKind, IntType, 29},
    {"OBSTRUCTIO", FunctionKind, IntType, 30},
    {"METERS", FunctionKind, IntType, 31},
    {"ALLYFUEL", FunctionKind, IntType, 32},
    {"ALLYLOC_X", FunctionKind, IntType, 33},
    {"ALLYLOC_Y", FunctionKind, IntType, 34},
    {"ALLYSPEED", FunctionKind, IntType, 35},
    {"ALLYDAMAGE", FunctionKind, IntType, 36},
    {"ALLYHEADIN", FunctionKind, IntType, 37},
    {"ALLYMETERS", FunctionKind, IntType, 38},
    {"DEAD", FunctionKind, BoolType, 39},
    {"WINNER", FunctionKind, BoolType, 40},
    {"LIMITEDFUE", FunctionKind, BoolType, 41},
    {"SHIELDRAIS", FunctionKind, BoolType, 42},
    {"ALLYSHIELD", FunctionKind, BoolType, 43},
    {"ALLYDEAD", FunctionKind, BoolType, 44},
    {"ALLYALIVE", FunctionKind, BoolType, 45},
    {"ANGLE_TO", FunctionKind, IntType, 46},
    {"SCAN", FunctionKind, IntType, 47},
    {"OBJECTSCAN", FunctionKind, IntType, 48},
    {"MAXRADARRA", FunctionKind, IntType, 49},
    {"MAXSPEED", FunctionKind, IntType, 50},
    {"ENGINE", FunctionKind, IntType, 51},
    {"ECONOMY", FunctionKind, IntType, 52},
    {"COMPACT", FunctionKind, IntType, 53},
    {"STANDARD", FunctionKind, IntType, 54},
    {"LARGE", FunctionKind, IntType, 55},
    {"EXTRALARGE", FunctionKind, IntType, 56},
    {"ARMOR", FunctionKind, IntType, 57},
    {"LIGHT", FunctionKind, IntType, 58},
    {"MEDIUM", FunctionKind, IntType, 59},
    {"HEAVY", FunctionKind, IntType, 60},
    {"MAXMISSILE", FunctionKind, IntType, 61},
    {"WARHEADS", FunctionKind, IntType, 62},
    {"WIMP", FunctionKind, IntType, 63},
    {"NORMAL", FunctionKind, IntType, 64},
    {"PREMIUM", FunctionKind, IntType, 65},
    {"BOMBSLEFT", FunctionKind, IntType, 66},
    {"HAVESHIELD", FunctionKind, BoolType, 67},
    {"HAVECLOAK", FunctionKind, BoolType, 68},
    {"HAVEREPAIR", FunctionKind, BoolType, 69},
    {"READ", ProcedureKind, NoType, 1},
    {"READLN", ProcedureKind, NoType, 2},
    {"WRITE", ProcedureKind, NoType, 3},
    {"WRITELN", ProcedureKind, NoType, 4},
    {"WAIT", ProcedureKind, NoType, 5},
    {"SIGNAL", ProcedureKind, NoType, 6},
    {"CLRSCR", ProcedureKind, NoType, 7},
    {"XX_INIT", ProcedureKind, NoType, 8},
    {"XX_UPDATE", ProcedureKind, NoType, 9},
    {"DRIVE", ProcedureKind, NoType, 10},
    {"CANNON", ProcedureKind, NoType, 11},
    {"XX_FINAL", ProcedureKind, NoType, 12},
    {"RAISESHIEL", ProcedureKind, NoType, 13},
    {"LOWERSHIEL", ProcedureKind, NoType, 14},
    {"RAISECLOAK", ProcedureKind, NoType, 15},
    {"LOWERCLOAK", ProcedureKind, NoType, 16},
    {"MAKEREPAIR", ProcedureKind, NoType, 17},
    {"STOPREPAIR", ProcedureKind, NoType, 18},
    {"PLACEBOMB", ProcedureKind, NoType, 19},
    {"DETONATE", ProcedureKind, NoType, 20},
}};

} // namespace

// Must run on fresh tables with identTop at -1, so the first entry is 0 and each entry links to
// the one before it, forming a single chain through all 96 entries. The sentinel's link is -1, but
// a search never follows it because the sentinel always matches. For example, FALSE becomes entry
// 1, ABS entry 7, and the test program entry 95.
void Tables::enterStandardIdentifiers() {
    const auto enter = [this](Name name, IdentKind kind, TypeCode type, int number) {
        ++identTop;
        IdentTable[identTop] = IdentEntry{.name = name,
                                          .link = static_cast<std::int16_t>(identTop - 1),
                                          .kind = kind,
                                          .type = type,
                                          .ref = 0,
                                          .isValue = true,
                                          .level = 0,
                                          .address = number};
    };
    enter(makeName(""), VariableKind, NoType, 0); // the search sentinel
    for (const StandardIdent& s : standardIdents) {
        enter(makeName(s.name), s.kind, s.type, s.number);
    }
    enter(makeName(""), ProcedureKind, NoType, 0); // the test program itself
    // Block 1's chain starts at entry 95, so a search from the outermost block reaches every
    // standard name. LevelDisplay[0] makes block 1 the block at level 0.
    BlockTable[1] = BlockEntry{.lastIdent = static_cast<std::int16_t>(identTop),
                               .lastParam = 1,
                               .paramSize = 0,
                               .varSize = 0};
    blockTop = 1;
    LevelDisplay[0] = 1;
}

// The check comes before the increment, so the table is full once entry 400 is in use; the caller
// supplies the link, and the new index is returned.
int Tables::newIdent(Report& report, const IdentEntry& entry) {
    if (identTop == kIdentTop) {
        report.FatalTableOverflow(TableId::Identifiers);
    }
    IdentTable[++identTop] = entry;
    return identTop;
}

// A new block starts with every field zero, and the caller fills in its chain and sizes.
int Tables::newBlock(Report& report) {
    if (blockTop == kBlockCount) {
        report.FatalTableOverflow(TableId::Procedures);
    }
    BlockTable[++blockTop] = BlockEntry{};
    return blockTop;
}

// Entries start zeroed, and the caller fills in the bounds and sizes; entry 0 is never handed out.
int Tables::newArray(Report& report) {
    if (arrayTop == kArrayCount) {
        report.FatalTableOverflow(TableId::Arrays);
    }
    ArrayTable[++arrayTop] = ArrayEntry{};
    return arrayTop;
}

// Searches entries 1 to realTop for an exactly equal value and returns its number if found, so
// storing 2.5 twice gives the same number both times. The capacity check comes before the search,
// so once 39 reals are stored, even a value already present stops the compile.
int Tables::storeReal(Report& report, double value) {
    if (realTop == kRealCount) {
        report.FatalTableOverflow(TableId::Reals);
    }
    int k = 1;
    while (k <= realTop && RealTable[k] != value) {
        ++k;
    }
    if (k > realTop) {
        RealTable[k] = value;
        realTop = k;
    }
    return k;
}

// Writes at stringTop + offset without moving stringTop, so the caller advances the free place
// after the whole string. The equality test assumes offset grows by one per call; for example,
// with stringTop 398, offset 2 reaches 400 and stops the compile.
void Tables::storeStringChar(Report& report, int offset, char c) {
    if (stringTop + offset == kStringSize) {
        report.FatalTableOverflow(TableId::Strings);
    }
    StringTable[stringTop + offset] = c;
}

// Copying the name into entry 0 guarantees the walk along the links ends there, so a name that is
// not found returns 0. The result is the newest entry of that name in the chain.
int Tables::searchBlock(int block, const Name& name) {
    IdentTable[0].name = name;
    int j = BlockTable[block].lastIdent;
    while (IdentTable[j].name != name) {
        j = IdentTable[j].link;
    }
    return j;
}

} // namespace compiler
