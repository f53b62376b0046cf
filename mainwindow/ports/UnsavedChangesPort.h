#pragma once
// What the main window asks, when the client closes, of a page that may hold
// changes the operator has not saved: a page that asks about its unsaved
// changes when the operator leaves it implements this port, with the same
// question and the same saving.
//
// The main window finds the ports among its own descendant widgets, which
// takes in the pages made on demand and the sections they host (the e-map
// editor of the Business page), in the order they were made:
// - A close by the operator (the close button, a log-out or restart, a close
//   of the window system) asks every port that has unsaved changes, one
//   after another. Save and Discard go on with the next; Cancel, or a save
//   that fails, keeps the client open and asks no more. When a page was
//   asked, its question stands for the close's own confirmation.
// - A termination signal asks nothing (no operator waits to answer):
//   every port throws its unsaved changes away.
//
// Threads: GUI thread only; the calls may run a modal question.

enum class UNSAVED_ANSWER : int {
    Saved,       // the changes are written
    Discarded,   // the changes are thrown away
    Cancelled,   // the changes are kept in the page; the close stops
};

class IUnsavedChangesPort
{
public:
    virtual ~IUnsavedChangesPort() = default;

    // True while the page holds changes that are not saved.
    virtual bool HasUnsavedChanges() const = 0;
    // Asks the page's question about its unsaved changes with Save, Discard
    // and Cancel, and does what the operator chose: Save writes the changes
    // (a failure is told by the page and answers Cancelled), Discard throws
    // them away as leaving the page does, Cancel keeps them.
    virtual UNSAVED_ANSWER AskAboutUnsavedChanges() = 0;
    // Throws the unsaved changes away without a question, together with
    // every file made for them only.
    virtual void DiscardUnsavedChanges() = 0;
};
