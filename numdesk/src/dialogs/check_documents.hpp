#pragma once
// The document list's road for new paths: each becomes a document with its page count.
#include <QStringList>

#include "checker/checked_documents.hpp"

class QWidget;

namespace numdesk {

class EnginePool;

// Appends the documents of `paths` to `result`, each document once (under its first name): the
// listed counts when every path is listed with one (no engine, no dialog), else the engines'
// counts, with folders searched when `expand_folders` is set, under a modal progress dialog over
// `parent`. False when the user cancelled: then nothing is to be entered. Throws when no engine can
// count (none can be found, or none can start), once for all the paths.
bool CheckDocuments(const ListedDocuments& list, const QStringList& paths, QWidget* parent,
                    bool expand_folders, EnginePool& pool, CheckedDocuments& result);

}  // namespace numdesk
