#pragma once
// What the toolkit tests share: a booted PC with a program's register context, a heap, the
// toolkit over them, and input that a test scripts in advance. Time waits move the machine's
// clock at once; a wait for input takes the next scripted step, and with none left ends the
// test's call with NoMoreInput.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bios/keys.h"
#include "platform/drivers/pc_hardware.h"
#include "platform/toolkit/heap.h"
#include "platform/toolkit/toolkit.h"

namespace platform::toolkit::testing {

struct NoMoreInput {};

class ScriptedInput : public IdleHandler {
  public:
    using Step = std::function<void(PcHardware&)>;

    explicit ScriptedInput(PcHardware& pc) : pc_(pc) {}

    void add(Step step) { steps_.push_back(std::move(step)); }
    void keys(std::initializer_list<bios::Key> keys) {
        for (const bios::Key k : keys) {
            add([k](PcHardware& pc) { pc.keyboard().press(k); });
        }
    }
    void text(const std::string& text) {
        for (const char c : text) {
            add([c](PcHardware& pc) { pc.keyboard().type(static_cast<std::uint8_t>(c)); });
        }
    }
    void key(bios::KeyPress press) {
        add([press](PcHardware& pc) { pc.keyboard().press(press); });
    }
    bool done() const { return steps_.empty(); }

    std::vector<std::chrono::nanoseconds> timeWaits;

    void idle(Machine& machine, Registers& context, const Wait& wait) override {
        if (wait.kind == Wait::Kind::Time) {
            timeWaits.push_back(wait.duration);
            machine.advanceTime(wait.duration, context);
            return;
        }
        if (steps_.empty()) {
            throw NoMoreInput{};
        }
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step(pc_);
    }

  private:
    PcHardware& pc_;
    std::deque<Step> steps_;
};

class ToolkitTest : public ::testing::Test {
  protected:
    explicit ToolkitTest(MachineConfig config = {})
        : pc_(boot(config)), input_(*pc_), context_(programRegisters()),
          contextGuard_(pc_->machine(), context_), heap_(0x3000, 0x9000),
          toolkit_(pc_->machine(), heap_) {
        pc_->machine().setIdleHandler(&input_);
    }
    ~ToolkitTest() override { pc_->machine().setIdleHandler(nullptr); }

    static Registers programRegisters() {
        Registers r;
        r.ss = 0x2000;
        r.sp = 0xFFF0;
        r.cs = 0x1000;
        r.ip = 0x0100;
        return r;
    }

    // The characters of screen row `row` (1-based) from `col` on, `count` of them.
    std::string text(int row, int col, int count) {
        std::string s;
        for (int c = col; c < col + count; ++c) {
            s += static_cast<char>(pc_->screen().cell(row - 1, c - 1).character);
        }
        return s;
    }
    std::uint8_t attr(int row, int col) { return pc_->screen().cell(row - 1, col - 1).attribute; }
    std::uint8_t character(int row, int col) {
        return pc_->screen().cell(row - 1, col - 1).character;
    }

    std::unique_ptr<PcHardware> pc_;
    ScriptedInput input_;
    Registers context_;
    Machine::Context contextGuard_;
    Heap heap_;
    Toolkit toolkit_;
};

} // namespace platform::toolkit::testing
