#include "zarnik/core/XmlEvents.h"

#include "MemoryCosts.h"
#include "XmlElementNames.h"
#include "XmlEncoding.h"
#include "XmlUtf16.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/XmlScanner.h"
#include "zarnik/core/ZipArchive.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <expat.h>

namespace zarnik::core {

// ---- the stream ----

namespace {

/// The budget that expat's allocations are charged to while a call into expat runs: its memory
/// functions take no user pointer, so the parser says whose they are for the thread
/// (ExpatCall). A refusal is kept to be thrown once expat has returned.
struct ExpatBudget {
    MemoryBudget* budget = nullptr;
    std::string_view place;
    std::exception_ptr refusal;
};

thread_local ExpatBudget* currentExpatBudget = nullptr;

/// Makes budget the one charged for expat's allocations until the call ends.
class ExpatCall {
public:
    explicit ExpatCall(ExpatBudget& budget) noexcept : previous_(currentExpatBudget) {
        currentExpatBudget = &budget;
    }
    ExpatCall(const ExpatCall&) = delete;
    ExpatCall& operator=(const ExpatCall&) = delete;
    ~ExpatCall() { currentExpatBudget = previous_; }

private:
    ExpatBudget* previous_;
};

/// Before each block expat gets: its size with the header and the budget it is charged to, so
/// it is given back to that budget whenever it is freed. Keeps the block aligned as malloc's.
struct alignas(std::max_align_t) ExpatBlock {
    std::size_t size;
    MemoryBudget* budget;
};

/// Charges bytes more at the current place; false, keeping the refusal, when refused.
bool chargeExpat(MemoryBudget* budget, std::size_t bytes) noexcept {
    if (budget == nullptr) {
        return true;
    }
    ExpatBudget* current = currentExpatBudget;
    try {
        budget->charge(bytes, current != nullptr ? current->place : std::string_view());
        return true;
    } catch (...) {
        if (current != nullptr) {
            current->refusal = std::current_exception();
        }
        return false;
    }
}

void* expatMalloc(std::size_t size) {
    if (size > SIZE_MAX - sizeof(ExpatBlock)) {
        return nullptr;
    }
    const std::size_t total = size + sizeof(ExpatBlock);
    MemoryBudget* budget = currentExpatBudget != nullptr ? currentExpatBudget->budget : nullptr;
    if (!chargeExpat(budget, total)) {
        return nullptr;
    }
    void* block = std::malloc(total);
    if (block == nullptr) {
        if (budget != nullptr) {
            budget->release(total);
        }
        return nullptr;
    }
    return new (block) ExpatBlock{total, budget} + 1;
}

void expatFree(void* data) {
    if (data == nullptr) {
        return;
    }
    ExpatBlock* block = static_cast<ExpatBlock*>(data) - 1;
    if (block->budget != nullptr) {
        block->budget->release(block->size);
    }
    std::free(block);
}

void* expatRealloc(void* data, std::size_t size) {
    if (data == nullptr) {
        return expatMalloc(size);
    }
    if (size > SIZE_MAX - sizeof(ExpatBlock)) {
        return nullptr;
    }
    ExpatBlock* block = static_cast<ExpatBlock*>(data) - 1;
    const std::size_t total = size + sizeof(ExpatBlock);
    const std::size_t before = block->size;
    MemoryBudget* budget = block->budget;
    if (total > before && !chargeExpat(budget, total - before)) {
        return nullptr;
    }
    void* moved = std::realloc(block, total);
    if (moved == nullptr) {
        if (budget != nullptr && total > before) {
            budget->release(total - before);
        }
        return nullptr;
    }
    if (budget != nullptr && total < before) {
        budget->release(before - total);
    }
    block = static_cast<ExpatBlock*>(moved);
    block->size = total;
    return block + 1;
}

const XML_Memory_Handling_Suite kExpatMemory{&expatMalloc, &expatRealloc, &expatFree};

}  // namespace

struct XmlStreamParser::Impl {
    Impl(XmlEvents& target, const XmlNamespaces* namespaces, MemoryBudget* budget,
         std::string place)
        : events(target),
          held(budget, std::move(place)),
          expatBudget{budget, held.place(), {}},
          names(namespaces, budget, held.place()),
          attributes(budget, held.place()),
          parser(createParser()) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Impl::onStart, &Impl::onEnd);
        XML_SetCharacterDataHandler(parser, &Impl::onCharacters);
        XML_SetCdataSectionHandler(parser, &Impl::onCdataStart, &Impl::onCdataEnd);
        XML_SetCommentHandler(parser, &Impl::onComment);
        XML_SetProcessingInstructionHandler(parser, &Impl::onInstruction);
        XML_SetStartDoctypeDeclHandler(parser, &Impl::onDoctype);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { XML_ParserFree(parser); }

    XmlEvents& events;
    /// The buffers below, charged before they grow.
    HeldCharge held;
    ExpatBudget expatBudget;
    detail::XmlElementNames names;
    detail::XmlAttributeViews attributes;
    /// Made after every member that may throw, so it is always freed.
    XML_Parser parser;
    Utf8::StreamValidator utf8;
    /// The text node being read, and whether it is the content of a CDATA section.
    std::string pending;
    bool inCdata = false;
    /// The first bytes, held until they tell whether the document is UTF-16; then its decoder.
    bool decided = false;
    std::string probe;
    std::optional<Utf8::Utf16Decoder> utf16;
    /// A declared encoding of one byte a character other than UTF-8, read as UTF-8.
    detail::XmlByteEncoding byteEncoding = detail::XmlByteEncoding::Utf8;
    std::string converted;
    /// What stopped the parse from inside a handler, thrown again once expat has returned:
    /// an exception must not pass through the C library.
    std::exception_ptr failure;

    XML_Parser createParser() {
        const ExpatCall call(expatBudget);
        XML_Parser created = XML_ParserCreate_MM("UTF-8", &kExpatMemory, nullptr);
        if (created == nullptr) {
            throwNoMemory();
        }
        return created;
    }
    /// Expat ran out of memory: the budget refused, or the allocator.
    [[noreturn]] void throwNoMemory() {
        if (expatBudget.refusal) {
            std::rethrow_exception(expatBudget.refusal);
        }
        throw std::bad_alloc();
    }

    void parse(const char* data, std::size_t size, bool last);

    void feedDecided(std::string_view bytes);
    /// Settles the encoding by the first bytes and reads them.
    void decide(std::string_view start);

    /// Ends the current text node, showing it.
    void flush() {
        if (!pending.empty() && !inCdata) {
            events.text(pending);
            pending.clear();
        }
    }

    template <class Step>
    static void guarded(void* self, Step step) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->failure) {
            return;
        }
        try {
            step(*impl);
        } catch (...) {
            impl->failure = std::current_exception();
            XML_StopParser(impl->parser, XML_FALSE);
        }
    }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** pairs) {
        guarded(self, [&](Impl& impl) {
            impl.flush();
            impl.names.start(impl.events, name, impl.attributes.of(pairs));
        });
    }
    static void XMLCALL onEnd(void* self, const XML_Char* /*name*/) {
        guarded(self, [](Impl& impl) {
            impl.flush();
            impl.names.end(impl.events);
        });
    }
    static void XMLCALL onCharacters(void* self, const XML_Char* data, int size) {
        guarded(self, [&](Impl& impl) {
            impl.held.reserve(impl.pending, impl.pending.size() + static_cast<std::size_t>(size));
            impl.pending.append(data, static_cast<std::size_t>(size));
        });
    }
    static void XMLCALL onCdataStart(void* self) {
        guarded(self, [](Impl& impl) {
            impl.flush();
            impl.inCdata = true;
        });
    }
    static void XMLCALL onCdataEnd(void* self) {
        guarded(self, [](Impl& impl) {
            impl.inCdata = false;
            impl.events.otherNode(XmlNodeKind::CData, impl.pending);
            impl.pending.clear();
        });
    }
    static void XMLCALL onComment(void* self, const XML_Char* /*data*/) {
        guarded(self, [](Impl& impl) {
            impl.flush();
            impl.events.otherNode(XmlNodeKind::Comment, {});
        });
    }
    static void XMLCALL onInstruction(void* self, const XML_Char* /*target*/,
                                      const XML_Char* /*data*/) {
        guarded(self, [](Impl& impl) {
            impl.flush();
            impl.events.otherNode(XmlNodeKind::ProcessingInstruction, {});
        });
    }
    static void XMLCALL onDoctype(void* self, const XML_Char* /*name*/, const XML_Char* /*system*/,
                                  const XML_Char* /*public*/, int /*hasInternalSubset*/) {
        guarded(self, [](Impl&) { throw XmlDoctypeError(); });
    }
};

void XmlStreamParser::Impl::parse(const char* data, std::size_t size, bool last) {
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Expat takes at most INT_MAX bytes a call.
    constexpr std::size_t kStep = std::size_t{1} << 30;
    do {
        const std::size_t piece = std::min(size, kStep);
        const bool final = last && piece == size;
        const ExpatCall call(expatBudget);
        if (XML_Parse(parser, data, static_cast<int>(piece), final ? XML_TRUE : XML_FALSE) ==
            XML_STATUS_ERROR) {
            if (failure) {
                std::rethrow_exception(failure);
            }
            if (expatBudget.refusal || XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY) {
                throwNoMemory();
            }
            throw XmlError("xml parse error at byte offset " +
                           std::to_string(XML_GetCurrentByteIndex(parser)) + ": " +
                           XML_ErrorString(XML_GetErrorCode(parser)));
        }
        data += piece;
        size -= piece;
    } while (size > 0);
}

void XmlStreamParser::Impl::feedDecided(std::string_view bytes) {
    // A UTF-16 unit or a byte becomes at most three bytes of UTF-8, a surrogate pair four (with
    // a half of it left from the piece before).
    if (utf16 || byteEncoding != detail::XmlByteEncoding::Utf8) {
        converted.clear();
        held.reserve(converted, utf16 ? bytes.size() / 2 * 3 + 4 : 3 * bytes.size());
    }
    if (utf16) {
        if (!utf16->feed(bytes, converted)) {
            throw DecodingError("invalid UTF-16");
        }
        bytes = converted;
    } else if (byteEncoding != detail::XmlByteEncoding::Utf8) {
        if (!detail::appendAsUtf8(bytes, byteEncoding, converted)) {
            throw DecodingError("invalid " + std::string(detail::nameOf(byteEncoding)));
        }
        bytes = converted;
    } else if (!utf8.feed(bytes)) {
        throw DecodingError("invalid UTF-8");
    }
    parse(bytes.data(), bytes.size(), false);
}

void XmlStreamParser::Impl::decide(std::string_view start) {
    decided = true;
    if (const auto form = detail::xmlUtf16Start(start)) {
        utf16.emplace(form->bigEndian);
        start.remove_prefix(form->markLength);
    } else {
        // Expat is told UTF-8 whatever the document declares: what it reads is UTF-8 by now.
        byteEncoding = detail::declaredByteEncoding(start, true).value_or(byteEncoding);
    }
    feedDecided(start);
}

namespace {

/// Whether the first bytes tell the encoding: UTF-16, or the declared one.
bool encodingKnown(std::string_view start) {
    return start.size() >= detail::kXmlUtf16Probe &&
           (detail::xmlUtf16Start(start) || detail::declaredByteEncoding(start, false));
}

}  // namespace

XmlStreamParser::XmlStreamParser(XmlEvents& events, const XmlNamespaces* namespaces,
                                 MemoryBudget* budget, std::string place)
    : impl_(std::make_unique<Impl>(events, namespaces, budget, std::move(place))) {}

XmlStreamParser::~XmlStreamParser() = default;

void XmlStreamParser::feed(std::string_view bytes) {
    if (impl_->decided) {
        impl_->feedDecided(bytes);
    } else if (impl_->probe.empty() && encodingKnown(bytes)) {
        impl_->decide(bytes);
    } else {
        impl_->held.reserve(impl_->probe, impl_->probe.size() + bytes.size());
        impl_->probe.append(bytes);
        if (encodingKnown(impl_->probe)) {
            const std::string held = std::move(impl_->probe);
            impl_->decide(held);
        }
    }
}

void XmlStreamParser::finish() {
    if (!impl_->decided) {
        const std::string held = std::move(impl_->probe);
        impl_->decide(held);
    }
    if (impl_->utf16 ? !impl_->utf16->finish() : !impl_->utf8.finish()) {
        throw DecodingError(impl_->utf16 ? "invalid UTF-16" : "invalid UTF-8");
    }
    impl_->parse(nullptr, 0, true);
}

// ---- parts of an archive ----

namespace {

std::string partPlace(std::string_view name) { return "part " + quoted(name); }

}  // namespace

void readXmlText(std::string_view text, XmlEvents& events, const XmlNamespaces* namespaces) {
    XmlPartParser parser(events, namespaces);
    parser.feed(text);
    parser.finish();
}

bool readXmlPart(ZipArchive& archive, std::string_view name, XmlEvents& events,
                 MemoryBudget& budget, const XmlNamespaces* namespaces) {
    if (!archive.contains(name)) {
        return false;
    }
    try {
        XmlPartParser parser(events, namespaces, &budget, partPlace(name));
        archive.readChunks(name, [&](std::string_view chunk) { parser.feed(chunk); });
        parser.finish();
    } catch (const XmlDoctypeError&) {
        throw doctypeInPart(partPlace(name));
    }
    return true;
}

}  // namespace zarnik::core
