#pragma once

// A waybill PDF read for merging, the same way in every layout: what MuPDF can show is taken, and
// what it cannot makes the merge fail with a JobFailure that names the waybill.

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "merge/job_failure.h"
#include "merge/pdf_context.h"

namespace brenvik {

// The name a failure gives the i-th of `files`: names[i] (the name the archive gives it) when names
// are given, its file name otherwise.
std::string waybill_name(const std::vector<std::filesystem::path>& files,
                         const std::vector<std::string>& names, std::size_t i);

// A page object as the page tree holds it; kept, so it outlives any change to the tree.
using PageList = std::vector<Obj>;

// The pages of a document in order, found in one walk of its page tree that enters each inner node
// once: a node listed again repeats its pages. Throws PdfError when the tree is not one MuPDF reads
// page by page the same way: a loop, a /Count of an inner node that differs from the pages below
// it, an entry that is not a dictionary, or more pages than objects.
PageList walk_page_tree(fz_context* ctx, pdf_document* doc);

class SourcePdf {
public:
    SourcePdf(fz_context* ctx, Document doc, PageList pages, std::vector<size_t> first_listings);

    pdf_document* doc() const { return doc_.get(); }
    const PageList& pages() const { return pages_; }
    int page_count() const { return static_cast<int>(pages_.size()); }
    // Where the tree lists one page object several times: the index of its first listing.
    size_t first_listing(size_t index) const { return first_listings_[index]; }

    // `value` with every reference in it, and in everything it reaches, to an object the file does
    // not hold replaced by null, as a reader treats it; nullptr when `value` itself is such a
    // reference. Copying the result into another document cannot fail on a missing object. A
    // MuPDF call sequence, to be run inside guarded().
    pdf_obj* without_missing_references(pdf_obj* value);

private:
    bool missing(pdf_obj* obj) const;
    bool worth_a_visit(pdf_obj* obj);
    void clear_missing_below(pdf_obj* start);

    fz_context* ctx_;
    Document doc_;
    PageList pages_;
    std::vector<size_t> first_listings_;
    std::vector<unsigned char> checked_;  // by object number: its references are already checked
};

// Opens a waybill and readies every page object for copying once (see ready_pages): what a page
// inherits is put on it, a /UserUnit that is not a sensible positive number is dropped, a media box
// that is unusable becomes US Letter (as MuPDF shows it), a crop box that is unusable or lies
// outside the media box gives way to the media box, and a /Contents array keeps only the streams
// that can be read. These changes stay in memory. Throws JobFailure naming the waybill:
// waybill_password when it needs a password, waybill_no_pages when it has no page or a page count
// that is not positive, waybill_damaged with the reason when it cannot be opened, its page tree is
// damaged, a page has no content that can be read or its pages hold more content than a waybill may.
SourcePdf load_source(fz_context* ctx, const std::filesystem::path& file, const std::string& name);

// Runs `step`; a failure of the PDF library in it becomes a JobFailure that names the waybill and
// keeps the library's message: out_of_memory when memory ran out while the waybill was read or
// copied, waybill_damaged otherwise.
template <class Step>
void naming_waybill(const std::string& name, Step&& step) {
    try {
        step();
    } catch (const PdfError& e) {
        throw JobFailure(e.out_of_memory() ? FailureKind::out_of_memory : FailureKind::waybill_damaged,
                         {name}, e.what());
    } catch (const std::bad_alloc& e) {
        throw JobFailure(FailureKind::out_of_memory, {name}, e.what());
    }
}

}  // namespace brenvik
