# On PYTHONPATH, stands for a machine without python3-websockets: the import fails as it
# would there.
raise ModuleNotFoundError("No module named 'websockets'", name="websockets")
