-- Answers the frontmost application process as "<unix id><tab><bundle id><tab><name>".
-- The tool turns the line into the name it shows: its own name for its own process id,
-- "InDesign" for the host's bundle id, else the process name.
on run argv
	tell application "System Events"
		set frontProcess to first application process whose frontmost is true
		set processId to unix id of frontProcess
		set processName to name of frontProcess
		set bundleId to ""
		try
			set bundleId to bundle identifier of frontProcess
		end try
	end tell
	if bundleId is missing value then set bundleId to ""
	return (processId as text) & tab & bundleId & tab & processName
end run
