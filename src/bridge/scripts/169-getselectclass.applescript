-- Answers the number of items of the host's current selection that hold text, in decimal;
-- "0" when no document is open or nothing with text is selected. An item is a selected text
-- frame, table cell or run of text, in selection order; scripts 170 and 172 number them the
-- same way. A text that is one special character alone (an anchored object, say) is no item.
on run argv
	set js to "
function selectionItems() {
  var found = [];
  if (app.documents.length === 0) return found;
  var selection = app.selection;
  for (var i = 0; i < selection.length; i++) {
    try {
      var text = selection[i].texts[0];
      if (text.isValid && text.characters.length > 0 && typeof text.contents === 'string') {
        found.push(text);
      }
    } catch (ignored) {}
  }
  return found;
}
String(selectionItems().length);
"
	tell application id "com.adobe.InDesign"
		set answer to do script js language javascript
	end tell
	return answer as text
end run
