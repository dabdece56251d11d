// The byte layouts other programs read: KernelData, the resident record, the vector slots, the
// XMS move record, SwapFlags; and where the image puts the kernel.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "popup/image.h"
#include "popup/kernel/kernel_data.h"

namespace popup {
namespace {

using namespace kernel;

// One field of a byte layout: the name shown when a check fails, the width the test expects, and
// the offset the layout constants give it.
struct Entry {
    std::string name;
    std::uint16_t width; // bytes, as the layout lists the fields in order
    std::uint16_t offset;
};

// Walks a list of fields in their order, each `width` bytes wide, and checks that every one
// starts where the one before it ends.
void expectPacked(const std::vector<Entry>& fields, std::uint16_t size) {
    // The running end of the fields checked so far. Starting at zero requires the first field to
    // sit at offset 0. For example, SwapErrorCode takes bytes 0–1, so "bytes left" must start at 2
    // and "return address" at 6.
    std::uint16_t at = 0;
    for (const Entry& f : fields) {
        EXPECT_EQ(f.offset, at) << f.name;
        // The sum is kept in 16 bits, the same width as the offsets it is compared with.
        at = static_cast<std::uint16_t>(at + f.width);
    }
    // Once every field is counted, the running end must equal the declared size. This leaves no
    // untested bytes at the end and no field running past it.
    EXPECT_EQ(at, size);
}

// Array widths are written as count times element size: 11 and 13 four-byte vectors, 15 slots of
// 10 bytes, and 1024 bytes for 256 four-byte entries. If one width here disagrees with the layout,
// every later offset fails, so the first failing name is the field just after the wrong one.
TEST(Layout, KernelDataFieldsFollowEachOtherInTheirOrder) {
    // The list is in layout order, so each field's offset is the sum of all the widths listed
    // before it.
    expectPacked(
        {
            {"SwapErrorCode", 2, kernel_data::SwapErrorCode.offset},
            {"bytes left", 4, kernel_data::bytesLeft.offset},
            {"return address", 4, kernel_data::returnAddress.offset},
            {"kernel stack", 256, kernel_data::kernelStack.offset},
            {"kernel stack top", 2, kernel_data::kernelStackTop.offset},
            {"ImageInMemory", 1, kernel_data::ImageInMemory.offset},
            {"SwapReady", 1, kernel_data::SwapReady.offset},
            {"NetWare login at load", 1, kernel_data::netWareLoginAtLoad.offset},
            {"critical-error flag trusted", 1, kernel_data::criticalErrorFlagTrusted.offset},
            {"chained vectors", 11 * 4, kernel_data::chainedVectors.offset},
            {"run-time vectors", 13 * 4, kernel_data::runTimeVectors.offset},
            {"interrupted INT 21h vector", 4, kernel_data::interruptedInt21.offset},
            {"critical error code", 1, kernel_data::criticalErrorCode.offset},
            {"program data segment", 2, kernel_data::programDataSegment.offset},
            {"program DTA", 4, kernel_data::programDta.offset},
            {"program PSP", 2, kernel_data::programPsp.offset},
            {"program MCB", 2, kernel_data::programMcb.offset},
            {"enhanced keyboard", 1, kernel_data::enhancedKeyboard.offset},
            {"DOS 3 flag", 1, kernel_data::dos3.offset},
            {"BusyFlags", 2, kernel_data::BusyFlags.offset},
            {"PopupProc", 8 * 4, kernel_data::PopupProc.offset},
            {"PopupStack", 8 * 4, kernel_data::PopupStack.offset},
            {"PopupPending", 8, kernel_data::PopupPending.offset},
            {"HotKeyPopup", 89, kernel_data::HotKeyPopup.offset},
            {"HotKeyShift", 89, kernel_data::HotKeyShift.offset},
            {"vector slot table", 15 * 10, kernel_data::vectorSlots.offset},
            {"RequestTicks", 2, kernel_data::RequestTicks.offset},
            {"RequestedPopup", 1, kernel_data::RequestedPopup.offset},
            {"PopupsReady", 1, kernel_data::PopupsReady.offset},
            {"DOS version", 2, kernel_data::dosVersion.offset},
            {"EmsPagesNeeded", 2, kernel_data::EmsPagesNeeded.offset},
            {"SwapBytes", 4, kernel_data::SwapBytes.offset},
            {"SwapHandle", 2, kernel_data::SwapHandle.offset},
            {"EmsFrame", 2, kernel_data::EmsFrame.offset},
            {"file handle", 2, kernel_data::fileHandle.offset},
            {"EMS chosen", 1, kernel_data::emsChosen.offset},
            {"disk space sufficient", 1, kernel_data::diskSpaceSufficient.offset},
            {"SwapMessagesOn", 1, kernel_data::SwapMessagesOn.offset},
            {"SwapMessageAttr", 1, kernel_data::SwapMessageAttr.offset},
            {"SwapMessageRow", 1, kernel_data::SwapMessageRow.offset},
            {"resident record", 47, kernel_data::residentRecord.offset},
            {"resident record published", 1, kernel_data::residentRecordPublished.offset},
            {"UnloadRequested", 1, kernel_data::UnloadRequested.offset},
            {"SwapActive", 1, kernel_data::SwapActive.offset},
            {"SwapFileName1", 68, kernel_data::SwapFileName1.offset},
            {"SwapFileName2", 68, kernel_data::SwapFileName2.offset},
            {"handler table", 13 * 2, kernel_data::handlerTable.offset},
            {"SavedVectorTable", 1024, kernel_data::SavedVectorTable.offset},
            {"SerialPortState", 4 * 2, kernel_data::SerialPortState.offset},
            {"PopupNowNumber", 1, kernel_data::PopupNowNumber.offset},
            {"reserved pointer", 4, kernel_data::reservedPointer.offset},
            {"pop-up stack pointer", 4, kernel_data::popupStackPointer.offset},
            {"pop-up resume address", 4, kernel_data::popupResumeAddress.offset},
            {"program INT 3Fh vector", 4, kernel_data::programInt3F.offset},
            {"SwapFlags", 2, kernel_data::SwapFlags.offset},
            {"saved mouse handler", 3 * 2, kernel_data::savedMouseHandler.offset},
            {"SwapFileAttr", 2, kernel_data::SwapFileAttr.offset},
            {"InDOS pointer", 4, kernel_data::inDosPointer.offset},
            {"TsrBlockParagraphs", 2, kernel_data::TsrBlockParagraphs.offset},
            {"first MCB", 2, kernel_data::firstMcb.offset},
            {"XMS entry", 4, kernel_data::xmsEntry.offset},
            {"critical-error flag pointer", 4, kernel_data::criticalErrorFlagPointer.offset},
            {"selected pop-up offset", 2, kernel_data::selectedPopupOffset.offset},
            {"RequestTimeout", 2, kernel_data::RequestTimeout.offset},
            {"XmsMoveRecord", 16, kernel_data::XmsMoveRecord.offset},
            {"\"Swapping in...\"", 15, kernel_data::swappingInMessage.offset},
            {"\"Swapping out...\"", 16, kernel_data::swappingOutMessage.offset},
            {"fatal message", 78, kernel_data::fatalMessage.offset},
            {"selected pop-up procedure", 4, kernel_data::selectedPopupProcedure.offset},
            {"selected pop-up index", 2, kernel_data::selectedPopupIndex.offset},
        },
        kernel_data::kSize);
}

// Each message is stored with a terminating zero byte, so its field must be one byte longer than
// the text. With the 15, 16 and 78-byte fields listed above, the texts must be 14, 15 and 77
// characters long.
TEST(Layout, TheMessagesFitTheirFieldsWithTheirZero) {
    EXPECT_EQ(std::string(kSwappingIn).size() + 1, kernel_data::swappingInMessage.length);
    EXPECT_EQ(std::string(kSwappingOut).size() + 1, kernel_data::swappingOutMessage.length);
    EXPECT_EQ(std::string(kFatalSwapMessage).size() + 1, kernel_data::fatalMessage.length);
}

// The named fields add up to 4+2+4+4+4+4+1+1 = 24 bytes. Bytes 24–25 are reserved and have no
// constant, so their offset is written here as 24. The name storage then starts at 26 and takes 21
// bytes, for 47 in all.
TEST(Layout, ResidentRecordIs24PackedBytesTwoReservedAndTheName) {
    expectPacked(
        {
            {"Name", 4, resident_record::Name.offset},
            {"Format", 2, resident_record::Format.offset},
            {"UnloadEntry", 4, resident_record::UnloadEntry.offset},
            {"Previous", 4, resident_record::Previous.offset},
            {"Next", 4, resident_record::Next.offset},
            {"Kernel", 4, resident_record::Kernel.offset},
            {"UnloadResult", 1, resident_record::UnloadResult.offset},
            {"InShell", 1, resident_record::InShell.offset},
            {"reserved", 2, 24},
            {"name storage", 21, resident_record::nameStorage.offset},
        },
        resident_record::kSize);
    // The copy of the record inside KernelData must be exactly as long as a standalone record.
    EXPECT_EQ(kernel_data::residentRecord.length, resident_record::kSize);
    // The format word is fixed here as well, so a change to its value fails this test.
    EXPECT_EQ(resident_record::kFormat, 0x0400);
}

// A slot is 1+4+4+1 = 10 bytes. With the table spanning 150 bytes in KernelData, slot::kCount must
// be 15.
TEST(Layout, VectorSlotsAndTheXmsMoveRecord) {
    expectPacked({{"vector", 1, slot::vector.offset},
                  {"previous", 4, slot::previous.offset},
                  {"handler", 4, slot::handler.offset},
                  {"installed", 1, slot::installed.offset}},
                 slot::kSize);
    EXPECT_EQ(slot::kSize * slot::kCount, kernel_data::vectorSlots.length);
    // These are the fields of the XMS move structure: 4+2+4+2+4 = 16 bytes, the same width as
    // XmsMoveRecord above. readXms in the swap tests writes its record at these same offsets: 0,
    // 4, 6, 10 and 12.
    expectPacked({{"length", 4, xms_move::length.offset},
                  {"source handle", 2, xms_move::sourceHandle.offset},
                  {"source offset", 4, xms_move::sourceOffset.offset},
                  {"destination handle", 2, xms_move::destinationHandle.offset},
                  {"destination offset", 4, xms_move::destinationOffset.offset}},
                 xms_move::kSize);
}

// Only the listed SwapFlags bits are fixed here; the others are left unchecked. The BusyFlags bits
// must fill bits 0 to 11 in the order listed, so kInt05 is 0x001 and kPopUp is 0x800.
TEST(Layout, SwapFlagsAndBusyFlagsBits) {
    EXPECT_EQ(swap_flag::kMouseDriver, 1 << 0);
    EXPECT_EQ(swap_flag::kSingleFile, 1 << 2);
    EXPECT_EQ(swap_flag::kEms, 1 << 3);
    EXPECT_EQ(swap_flag::kXms, 1 << 4);
    EXPECT_EQ(swap_flag::kQuietSerialPorts, 1 << 5);
    EXPECT_EQ(swap_flag::kUpperXmsImage, 1 << 14);
    EXPECT_EQ(swap_flag::kOverCommandProcessor, 1 << 15);
    const std::uint16_t bits[] = {busy::kInt05, busy::kInt08, busy::kInt09, busy::kInt10,
                                  busy::kInt13, busy::kInt14, busy::kInt16, busy::kInt17,
                                  busy::kInt25, busy::kInt26, busy::kInt28, busy::kPopUp};
    for (std::uint16_t i = 0; i < 12; ++i) {
        // Element i of the array must be bit i alone.
        EXPECT_EQ(bits[i], 1u << i) << i;
    }
}

// The region starts are byte offsets; rounding them up to whole paragraphs gives the resident
// sizes the swap tests expect. (6402+15)/16 = 401 paragraphs, which is 6416 bytes. (8856+15)/16 =
// 554 paragraphs, which is 8864 bytes.
TEST(Layout, TheKernelSegmentKeepsItsRoutinesAndDataBelowTheRegionStart) {
    EXPECT_EQ(kernel_segment::kRegionStart, 6402);
    EXPECT_EQ(kernel_segment::kSingleFileRegionStart, 8856);
    EXPECT_EQ((kernel_segment::kRegionStart + 15) / 16, 401);
    EXPECT_EQ((kernel_segment::kSingleFileRegionStart + 15) / 16, 554);
    // KernelData starts the segment and must end at or before the INT 05h routine's offset.
    EXPECT_LE(kernel_data::kSize, kernel_segment::kInt05);
    for (const std::uint16_t routine :
         {kernel_segment::kInt05, kernel_segment::kInt08, kernel_segment::kInt09,
          kernel_segment::kInt13, kernel_segment::kInt16, kernel_segment::kInt25,
          kernel_segment::kInt26, kernel_segment::kInt28, kernel_segment::kInt10,
          kernel_segment::kInt14, kernel_segment::kInt17, kernel_segment::kPopUpNow,
          kernel_segment::kKernelInit, kernel_segment::kKernelEntry,
          kernel_segment::kStayResidentKernelOnly, kernel_segment::kInitialSwapOut,
          kernel_segment::kInt21Filter, kernel_segment::kCriticalErrorHandler}) {
        // Every listed routine must start more than five bytes before the interrupted-stack field,
        // so that field follows all of them.
        EXPECT_LT(routine + 5, kernel_segment::interruptedStack.offset);
    }
    // The single-file segment word, including its two bytes, must lie below the normal region
    // start.
    EXPECT_LT(kernel_segment::singleFileSegment.offset + 2, kernel_segment::kRegionStart);
    // Single-file mode keeps its exchange routines and their buffer resident too.
    EXPECT_GE(kernel_segment::kSingleFileExchange, kernel_segment::kRegionStart);
    // The exchange buffer ends exactly where the single-file region begins. The exchange routines
    // start at or past kRegionStart, so the larger single-file resident part is the normal part
    // plus those routines and their buffer.
    EXPECT_EQ(kernel_segment::exchangeBuffer.offset + kernel_segment::exchangeBuffer.length,
              kernel_segment::kSingleFileRegionStart);
    // The kernel segment must extend at least 16 bytes past the single-file region start.
    EXPECT_LE(kernel_segment::kSingleFileRegionStart + 16, kernel_segment::kSegmentParagraphs * 16);
}

// Everything in the image is placed in paragraphs counted from the PSP segment.
TEST(Layout, TheKernelLiesRightAfterTheMainCodeAndTheCoreRightAfterTheKernel) {
    EXPECT_EQ(image::kMainCode, 0x10); // right after the PSP
    EXPECT_GT(image::kKernel, image::kMainCode);
    // The core starts at the first paragraph after the kernel segment.
    EXPECT_EQ(image::kCore, image::kKernel + kernel_segment::kSegmentParagraphs);
    // The shell swap region comes straight after the core.
    EXPECT_EQ(image::kShellSwapRegion, image::kCore + image::kCoreParagraphs);
    EXPECT_EQ(image::kData, image::kCode + image::kCodeParagraphs);
    // kStackBytes is converted to paragraphs by integer division, so the heap begins at the
    // paragraph right after the stack.
    EXPECT_EQ(image::kHeap, image::kStack + image::kStackBytes / 16);
    // The core's move record must end inside the core's paragraphs.
    EXPECT_LE(core::moveRecord.offset + core::moveRecord.length, image::kCoreParagraphs * 16);
    // Likewise, the program's scratch area must fit inside the data segment.
    EXPECT_LE(program_data::scratch.offset + program_data::scratch.length,
              image::kDataParagraphs * 16);
}

} // namespace
} // namespace popup
