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

struct Entry {
    std::string name;
    std::uint16_t width; // bytes, as the layout lists the fields in order
    std::uint16_t offset;
};

// Walks a list of fields in their order, each `width` bytes wide, and checks that every one
// starts where the one before it ends.
void expectPacked(const std::vector<Entry>& fields, std::uint16_t size) {
    std::uint16_t at = 0;
    for (const Entry& f : fields) {
        EXPECT_EQ(f.offset, at) << f.name;
        at = static_cast<std::uint16_t>(at + f.width);
    }
    EXPECT_EQ(at, size);
}

TEST(Layout, KernelDataFieldsFollowEachOtherInTheirOrder) {
    expectPacked(
        {
            {"SwapErrorCode", 2, kd::SwapErrorCode.offset},
            {"bytes left", 4, kd::bytesLeft.offset},
            {"return address", 4, kd::returnAddress.offset},
            {"kernel stack", 256, kd::kernelStack.offset},
            {"kernel stack top", 2, kd::kernelStackTop.offset},
            {"ImageInMemory", 1, kd::ImageInMemory.offset},
            {"SwapReady", 1, kd::SwapReady.offset},
            {"NetWare login at load", 1, kd::netWareLoginAtLoad.offset},
            {"critical-error flag trusted", 1, kd::criticalErrorFlagTrusted.offset},
            {"chained vectors", 11 * 4, kd::chainedVectors.offset},
            {"run-time vectors", 13 * 4, kd::runTimeVectors.offset},
            {"interrupted INT 21h vector", 4, kd::interruptedInt21.offset},
            {"critical error code", 1, kd::criticalErrorCode.offset},
            {"program data segment", 2, kd::programDataSegment.offset},
            {"program DTA", 4, kd::programDta.offset},
            {"program PSP", 2, kd::programPsp.offset},
            {"program MCB", 2, kd::programMcb.offset},
            {"enhanced keyboard", 1, kd::enhancedKeyboard.offset},
            {"DOS 3 flag", 1, kd::dos3.offset},
            {"BusyFlags", 2, kd::BusyFlags.offset},
            {"PopupProc", 8 * 4, kd::PopupProc.offset},
            {"PopupStack", 8 * 4, kd::PopupStack.offset},
            {"PopupPending", 8, kd::PopupPending.offset},
            {"HotKeyPopup", 89, kd::HotKeyPopup.offset},
            {"HotKeyShift", 89, kd::HotKeyShift.offset},
            {"vector slot table", 15 * 10, kd::vectorSlots.offset},
            {"RequestTicks", 2, kd::RequestTicks.offset},
            {"RequestedPopup", 1, kd::RequestedPopup.offset},
            {"PopupsReady", 1, kd::PopupsReady.offset},
            {"DOS version", 2, kd::dosVersion.offset},
            {"EmsPagesNeeded", 2, kd::EmsPagesNeeded.offset},
            {"SwapBytes", 4, kd::SwapBytes.offset},
            {"SwapHandle", 2, kd::SwapHandle.offset},
            {"EmsFrame", 2, kd::EmsFrame.offset},
            {"file handle", 2, kd::fileHandle.offset},
            {"EMS chosen", 1, kd::emsChosen.offset},
            {"disk space sufficient", 1, kd::diskSpaceSufficient.offset},
            {"SwapMessagesOn", 1, kd::SwapMessagesOn.offset},
            {"SwapMessageAttr", 1, kd::SwapMessageAttr.offset},
            {"SwapMessageRow", 1, kd::SwapMessageRow.offset},
            {"resident record", 47, kd::residentRecord.offset},
            {"resident record published", 1, kd::residentRecordPublished.offset},
            {"UnloadRequested", 1, kd::UnloadRequested.offset},
            {"SwapActive", 1, kd::SwapActive.offset},
            {"SwapFileName1", 68, kd::SwapFileName1.offset},
            {"SwapFileName2", 68, kd::SwapFileName2.offset},
            {"handler table", 13 * 2, kd::handlerTable.offset},
            {"SavedVectorTable", 1024, kd::SavedVectorTable.offset},
            {"SerialPortState", 4 * 2, kd::SerialPortState.offset},
            {"PopupNowNumber", 1, kd::PopupNowNumber.offset},
            {"reserved pointer", 4, kd::reservedPointer.offset},
            {"pop-up stack pointer", 4, kd::popupStackPointer.offset},
            {"pop-up resume address", 4, kd::popupResumeAddress.offset},
            {"program INT 3Fh vector", 4, kd::programInt3F.offset},
            {"SwapFlags", 2, kd::SwapFlags.offset},
            {"saved mouse handler", 3 * 2, kd::savedMouseHandler.offset},
            {"SwapFileAttr", 2, kd::SwapFileAttr.offset},
            {"InDOS pointer", 4, kd::inDosPointer.offset},
            {"TsrBlockParagraphs", 2, kd::TsrBlockParagraphs.offset},
            {"first MCB", 2, kd::firstMcb.offset},
            {"XMS entry", 4, kd::xmsEntry.offset},
            {"critical-error flag pointer", 4, kd::criticalErrorFlagPointer.offset},
            {"selected pop-up offset", 2, kd::selectedPopupOffset.offset},
            {"RequestTimeout", 2, kd::RequestTimeout.offset},
            {"XmsMoveRecord", 16, kd::XmsMoveRecord.offset},
            {"\"Swapping in...\"", 15, kd::swappingInMessage.offset},
            {"\"Swapping out...\"", 16, kd::swappingOutMessage.offset},
            {"fatal message", 78, kd::fatalMessage.offset},
            {"selected pop-up procedure", 4, kd::selectedPopupProcedure.offset},
            {"selected pop-up index", 2, kd::selectedPopupIndex.offset},
        },
        kd::kSize);
}

TEST(Layout, TheMessagesFitTheirFieldsWithTheirZero) {
    EXPECT_EQ(std::string(kSwappingIn).size() + 1, kd::swappingInMessage.length);
    EXPECT_EQ(std::string(kSwappingOut).size() + 1, kd::swappingOutMessage.length);
    EXPECT_EQ(std::string(kFatalSwapMessage).size() + 1, kd::fatalMessage.length);
}

TEST(Layout, ResidentRecordIs24PackedBytesTwoReservedAndTheName) {
    expectPacked(
        {
            {"Name", 4, rr::Name.offset},
            {"Format", 2, rr::Format.offset},
            {"UnloadEntry", 4, rr::UnloadEntry.offset},
            {"Previous", 4, rr::Previous.offset},
            {"Next", 4, rr::Next.offset},
            {"Kernel", 4, rr::Kernel.offset},
            {"UnloadResult", 1, rr::UnloadResult.offset},
            {"InShell", 1, rr::InShell.offset},
            {"reserved", 2, 24},
            {"name storage", 21, rr::nameStorage.offset},
        },
        rr::kSize);
    EXPECT_EQ(kd::residentRecord.length, rr::kSize);
    EXPECT_EQ(rr::kFormat, 0x0400);
}

TEST(Layout, VectorSlotsAndTheXmsMoveRecord) {
    expectPacked({{"vector", 1, slot::vector.offset},
                  {"previous", 4, slot::previous.offset},
                  {"handler", 4, slot::handler.offset},
                  {"installed", 1, slot::installed.offset}},
                 slot::kSize);
    EXPECT_EQ(slot::kSize * slot::kCount, kd::vectorSlots.length);
    expectPacked({{"length", 4, xms_move::length.offset},
                  {"source handle", 2, xms_move::sourceHandle.offset},
                  {"source offset", 4, xms_move::sourceOffset.offset},
                  {"destination handle", 2, xms_move::destinationHandle.offset},
                  {"destination offset", 4, xms_move::destinationOffset.offset}},
                 xms_move::kSize);
}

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
        EXPECT_EQ(bits[i], 1u << i) << i;
    }
}

TEST(Layout, TheKernelSegmentKeepsItsRoutinesAndDataBelowTheRegionStart) {
    EXPECT_EQ(ks::kRegionStart, 6402);
    EXPECT_EQ(ks::kSingleFileRegionStart, 8856);
    EXPECT_EQ((ks::kRegionStart + 15) / 16, 401);
    EXPECT_EQ((ks::kSingleFileRegionStart + 15) / 16, 554);
    EXPECT_LE(kd::kSize, ks::kInt05);
    for (const std::uint16_t routine :
         {ks::kInt05, ks::kInt08, ks::kInt09, ks::kInt13, ks::kInt16, ks::kInt25, ks::kInt26,
          ks::kInt28, ks::kInt10, ks::kInt14, ks::kInt17, ks::kPopUpNow, ks::kKernelInit,
          ks::kKernelEntry, ks::kStayResidentKernelOnly, ks::kInitialSwapOut, ks::kInt21Filter,
          ks::kCriticalErrorHandler}) {
        EXPECT_LT(routine + 5, ks::interruptedStack.offset);
    }
    EXPECT_LT(ks::singleFileSegment.offset + 2, ks::kRegionStart);
    // Single-file mode keeps its exchange routines and their buffer resident too.
    EXPECT_GE(ks::kSingleFileExchange, ks::kRegionStart);
    EXPECT_EQ(ks::exchangeBuffer.offset + ks::exchangeBuffer.length, ks::kSingleFileRegionStart);
    EXPECT_LE(ks::kSingleFileRegionStart + 16, ks::kSegmentParagraphs * 16);
}

TEST(Layout, TheKernelLiesRightAfterTheMainCodeAndTheCoreRightAfterTheKernel) {
    EXPECT_EQ(image::kMainCode, 0x10); // right after the PSP
    EXPECT_GT(image::kKernel, image::kMainCode);
    EXPECT_EQ(image::kCore, image::kKernel + ks::kSegmentParagraphs);
    EXPECT_EQ(image::kShellSwapRegion, image::kCore + image::kCoreParagraphs);
    EXPECT_EQ(image::kData, image::kCode + image::kCodeParagraphs);
    EXPECT_EQ(image::kHeap, image::kStack + image::kStackBytes / 16);
    EXPECT_LE(core::moveRecord.offset + core::moveRecord.length, image::kCoreParagraphs * 16);
    EXPECT_LE(pd::scratch.offset + pd::scratch.length, image::kDataParagraphs * 16);
}

} // namespace
} // namespace popup
