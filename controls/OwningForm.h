#pragma once

class QWidget;

// The form a widget sits on: the nearest of its ancestors (the widget itself included) that is a
// window of its own or the form inside a multiple-document child window; null for no widget.
QWidget* OwningForm(QWidget* widget);
