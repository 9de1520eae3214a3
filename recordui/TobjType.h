#pragma once

// The kind of node TRecTree::InsertFolderOrRecord creates.
enum class TobjType
{
    objFolder,    // a folder beside the selected node
    objSubFolder, // a folder inside the selected folder (beside a selected record)
    objRecord,    // a record inside the selected folder (beside a selected record)
};
