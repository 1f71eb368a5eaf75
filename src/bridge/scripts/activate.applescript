-- Brings the host application to the front.
on run argv
	tell application id "com.adobe.InDesign" to activate
end run
