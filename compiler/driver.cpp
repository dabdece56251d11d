// The compiler's entry: the order of a compile, the storage check, and the end of the listing.

#include <memory>
#include <new>

#include "compiler/compilation.h"
#include "compiler/compiler.h"

namespace compiler {

namespace {

// Name of the listing file that `run` opens beside the robot file. It is opened even when the
// robot file cannot be, so the open failure is reported in it too.
constexpr std::string_view kListingName = "LISTING.TXT";
// Index of the block-table entry whose `varSize` `run` checks against `kMaxGlobalCells` after a
// compile that did not fill a table.
constexpr int kMainBlock = 2;
// Largest `varSize` the block at `kMainBlock` may have. A larger one is reported as
// `TooMuchStorage`, but the compile still completes.
constexpr int kMaxGlobalCells = 500;

} // namespace

Compilation::Compilation(CompileIo& io, std::span<const std::string_view> templateLines)
    : report_(io), code_(report_), source_(io, report_, code_, templateLines),
      scanner_(source_, report_, tables_) {}

void Compilation::NextSymbol() {
    // Code emitted from here on belongs to the symbol just passed: the construct it ends.
    code_.setSourceLine(symbolLine_);
    scanner_.NextSymbol();
    // The line is taken after scanning. The next call then tags code with the line of the symbol
    // that is current now.
    symbolLine_ = source_.robotLine();
}

CompileOutcome Compilation::run(std::string_view robotFileName, int& errorNumber, int& errorLine,
                                int& errorColumn) {
    // -1 means no error was recorded. The three outputs are written only at the end, and only if
    // `Report` kept a first error.
    errorNumber = -1;
    CompileOutcome outcome;
    const bool robotOpen = source_.openRobot(robotFileName);
    // The listing is opened before the robot-file check, so a failed open can still be written to
    // it. `listingWritten` reports only whether the listing opened.
    outcome.listingWritten = report_.openListing(kListingName);
    // This early return closes the listing but reaches neither `closeRobot` nor the error outputs,
    // so `errorNumber` stays -1.
    if (!robotOpen) {
        report_.both("Cannot open robot file ");
        report_.both(robotFileName);
        report_.both(kLineEnd);
        report_.closeListing();
        outcome.status = CompileStatus::RobotFileUnreadable;
        return outcome;
    }

    bool tableFull = false;
    try {
        // The first symbol must be read before any parsing, because every rule looks at `sym()`
        // first.
        NextSymbol();
        programHeading();
        // Standard identifiers are entered after the heading is parsed and before the block, whose
        // declarations are parsed at level 1.
        tables_.enterStandardIdentifiers();
        block(blockStartSymbols + statementStartSymbols, false, 1);
        if (sym() != Symbol::Period) {
            error(Error::ExpectedPeriod);
        }
        // Halt ends the code even when the final period was missing, because that error does not
        // stop the compile.
        code_.EmitOp(Operation::Halt);
    } catch (const CompileStop& stop) {
        // A source that ran out has had its error reported; the compile ends as usual.
        tableFull = stop.reason == CompileStop::Reason::TableFull;
    }

    // When a table overflowed, the storage check, the error list and the read check are all
    // skipped. The outcome names the table that filled.
    if (tableFull) {
        outcome.status = CompileStatus::TableFull;
        outcome.fullTable = report_.fullTable();
    } else {
        if (tables_.BlockTable[kMainBlock].varSize > kMaxGlobalCells) {
            error(Error::TooMuchStorage);
        }
        report_.listing(kLineEnd);
        if (!report_.errorSetEmpty()) {
            report_.writeErrorList();
        }
        // A read that failed partway overrides the status, even if the compile itself found no
        // errors.
        if (source_.robotReadFailed()) {
            report_.both("Robot file ");
            report_.both(robotFileName);
            report_.both(" could not be read to its end");
            report_.both(kLineEnd);
            outcome.status = CompileStatus::RobotFileUnreadable;
        }
        report_.closeListing();
    }
    source_.closeRobot();

    if (report_.firstErrorRecorded()) {
        errorNumber = report_.errorNumber();
        errorLine = report_.errorLine();
        errorColumn = report_.errorColumn();
    }
    return outcome;
}

CompileOutcome CompileRobotProgram(CompileIo& io, std::string_view robotFileName, int& errorNumber,
                                   int& errorLine, int& errorColumn) {
    errorNumber = -1;
    // The `nothrow` form yields null instead of throwing when memory runs out, and that case is
    // turned into `NoMemory`.
    const std::unique_ptr<Compilation> compilation(new (std::nothrow) Compilation(io));
    if (!compilation) {
        io.writeScreen("Not enough memory to compile");
        io.writeScreen(kLineEnd);
        CompileOutcome outcome;
        outcome.status = CompileStatus::NoMemory;
        return outcome;
    }
    return compilation->run(robotFileName, errorNumber, errorLine, errorColumn);
}

std::string_view ErrorMessage(int number) {
    // Numbers outside the message table, including -1 for "no error", give an empty view rather
    // than an index out of range.
    if (number < 0 || number >= kMessageCount) {
        return {};
    }
    return messageTable[static_cast<std::size_t>(number)].text;
}

} // namespace compiler
