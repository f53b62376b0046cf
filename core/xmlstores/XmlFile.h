#pragma once
// Shared plumbing of the XML stores: the result vocabulary, loading a file into
// a TinyXML document, writing a document so that a crash mid-save leaves the
// old file whole, reading required attributes, and keeping a file that failed
// to load from being saved over.
//
// No locks: the stores that use these functions guard their own documents.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <tinyxml.h>

#include <cstddef>
#include <functional>

namespace XmlResult {
enum : int {
    Ok = 0,
    NotFound = -1,          // nothing found, or nothing more to read
    NoPath = -101,          // no path given (for a save: no document)
    FileFailed = -102,      // the file could not be loaded or saved
    NoRoot = -201,          // the root element is missing
    MissingChildAttr = -202,// a required attribute of a child is missing
    MissingNumber = -401,   // a required number attribute is missing
    MissingText = -402,     // a required text attribute is missing
};
}

enum class XmlFileAccess {
    Normal,     // created with the process's default permissions
    OwnerOnly,  // created readable and writable by the owner only (files holding passwords)
};

// Reads and parses the file whole. Returns XmlResult::Ok, NoPath for an empty
// path, FileFailed when the file is missing, unreadable, not well-formed XML,
// holds a zero byte or malformed UTF-8 (overlong forms, surrogates, a cut
// character), or has content the parser would leave unread. `doc` is cleared
// first, so on failure it holds nothing half-read. Processing instructions,
// declarations other than the file's own first one and <!DOCTYPE ...> are
// dropped from what loads, so a document loaded and saved loads again.
int LoadXmlFile(const QString &path, TiXmlDocument &doc);

// The same for bytes already in memory.
int ParseXmlBytes(const QByteArray &bytes, TiXmlDocument &doc);

// True when the bytes are well-formed UTF-8 without a zero byte.
bool IsStrictUtf8(const char *data, std::size_t size);

// Writes the document to a temporary file beside `path` and renames it into
// place. Returns Ok, NoPath for an empty path, FileFailed on any I/O error (the
// old file is then untouched); `error`, when given, then gets the reason.
int SaveXmlFile(const TiXmlDocument &doc, const QString &path,
                XmlFileAccess access = XmlFileAccess::Normal, QString *error = nullptr);

// Appends the declaration every file of the client starts with:
// version "1.0", encoding "UTF-8".
void AddXmlDeclaration(TiXmlDocument &doc);

// For a loaded document that will be saved again: drops the declarations it
// holds at its top and puts the client's own first. TinyXML prints a
// declaration's texts as they were read, unescaped, so a quote in one would
// be written into a file that no longer loads.
void UseOwnXmlDeclaration(TiXmlDocument &doc);

// A number as the files hold it: leading white space, an optional sign and
// decimal digits (what follows them is ignored). False and `out` untouched
// for no digits or a value outside int.
bool ParseIntText(const char *text, int *out);

// Required attributes: true and the value when the attribute is present (and,
// for numbers, parses as one by ParseIntText); false and `out` untouched
// otherwise.
bool ReadIntAttribute(const TiXmlElement *e, const char *name, int *out);
bool ReadTextAttribute(const TiXmlElement *e, const char *name, QString *out);

// Attribute text helpers in UTF-8.
QString AttributeText(const TiXmlElement *e, const char *name);
void SetAttributeText(TiXmlElement *e, const char *name, const QString &value);

// Remembers files that are present but could not be read whole, so that a
// later save does not replace one with what was read of it or with an empty
// store. A file that does not exist holds nothing to lose: a failed load of it
// guards nothing and saving may create it. A path's guard is lifted by the
// next load of it that does not fail on an existing file.
class DamagedFileGuard
{
public:
    enum Scope {
        EachFile,     // every path loaded keeps its own guard
        LastLoadOnly, // the store holds one file at a time: a load forgets
                      // what was guarded for earlier paths
    };

    explicit DamagedFileGuard(Scope scope = EachFile) : m_scope(scope) {}

    // Records the outcome of a load of `path`: `loaded` true when the load
    // succeeded.
    void NoteLoad(const QString &path, bool loaded);
    // True when a save to `path` would replace a file that failed to load.
    bool BlocksSaveTo(const QString &path) const;

    // LoadXmlFile, its failure noted. A store that goes on to read the
    // document notes the outcome of that with NoteLoad.
    int Load(const QString &path, TiXmlDocument &doc);
    // Load, then the root element `rootName` into `root`: Ok, FileFailed when
    // the file does not load, NoRoot (noted as a failed load) when the root is
    // missing.
    int LoadRoot(const QString &path, TiXmlDocument &doc, const char *rootName,
                 const TiXmlElement **root);
    // SaveXmlFile, refused with FileFailed where it would replace a file that
    // failed to load.
    int Save(const TiXmlDocument &doc, const QString &path,
             XmlFileAccess access = XmlFileAccess::Normal) const;
    // The whole load of a store's file: Load, then `read` on the document
    // (its result noted as the load's outcome and returned); NoPath for an
    // empty path, FileFailed (without reading) when the file does not load.
    int LoadAndRead(const char *path, const std::function<int(const TiXmlDocument &)> &read);
    // The whole save of a store's file: `build` fills a new document, then
    // Save; NoPath for an empty path.
    int BuildAndSave(const char *path, const std::function<void(TiXmlDocument &)> &build) const;

    // Moves a file at `path` that failed to load aside (to "<path>.damaged",
    // or that name with "-2", "-3", ... when taken), so that the next Save
    // may write a new one: true when nothing was in the way or it was moved
    // (the new name in *asidePath), false when it could not be moved.
    bool SetDamagedFileAside(const QString &path, QString *asidePath = nullptr);

private:
    Scope m_scope;
    QSet<QString> m_damaged; // absolute, cleaned paths
};
