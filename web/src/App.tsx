export default function App() {
  return <div className="flex h-full items-center justify-center">Lumacrest</div>
}
