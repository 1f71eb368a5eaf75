-- Answers the text of one selection item; argument 1 is the item number, from 1. Characters
-- are counted as the host counts them, so the positions script 172 receives match.
on run argv
	set js to "
function selectionItems() {
  var found = [];
  if (app.documents.length === 0) return found;
  var selection = app.selection;
  for (var i = 0; i < selection.length; i++) {
    try {
      var text = selection[i].texts[0];
      if (text.isValid && text.characters.length > 0) found.push(text);
    } catch (ignored) {}
  }
  return found;
}
var items = selectionItems();
var index = Number(arguments[0]) - 1;
if (!(index >= 0 && index < items.length)) throw new Error('no selection item ' + arguments[0]);
String(items[index].contents);
"
	tell application id "com.adobe.InDesign"
		set answer to do script js language javascript with arguments argv
	end tell
	return answer as text
end run
